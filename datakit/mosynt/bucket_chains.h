// Records chained by hash bucket, as the analyser's knowledge bases keep their rules.
#pragma once

#include <cstddef>
#include <vector>

namespace kx::datakit {

// The first record of each bucket, and for each record the next one of its bucket; -1 ends a
// chain. Records follow each other in their order.
struct BucketChains {
  std::vector<int> heads;
  std::vector<int> next;
};

// `bucket_of(r)` is the bucket of record r, below `buckets`.
template <class BucketOf>
BucketChains ChainByBucket(std::size_t count, std::size_t buckets, BucketOf bucket_of) {
  BucketChains chains{std::vector<int>(buckets, -1), std::vector<int>(count, -1)};
  if (buckets == 0) return chains;
  std::vector<int> tails(buckets, -1);
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t bucket = std::size_t(bucket_of(r));
    (tails[bucket] == -1 ? chains.heads[bucket] : chains.next[tails[bucket]]) = int(r);
    tails[bucket] = int(r);
  }
  return chains;
}

}  // namespace kx::datakit
