// Unit tests of the string-keyed map: hashes and buckets, refusals, removal, deletion of values, walks.
#include "containers/map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>

using Utilities::Map;

namespace {

struct HashCase {
    const char* key;
    int hash;
    int bucket;
};

TEST(Map, HashesAndBuckets) {
    const HashCase cases[] = {
        {"ab", 881, 369},
        {"ba", 874, 362},
        {"e1", 493, 493},
        {"no", 790, 278},
        {"", 0, 0},
        // Shifts run 0,3,6,9,2,5,8,1,4,7 and repeat: the eleventh character is shifted by 0 again.
        {"aaaaaaaaaaa",
         97 ^ (97 << 3) ^ (97 << 6) ^ (97 << 9) ^ (97 << 2) ^ (97 << 5) ^ (97 << 8) ^ (97 << 1) ^ (97 << 4) ^
             (97 << 7) ^ 97,
         -1},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(Map<int>::HashKey(c.key), c.hash) << c.key;
        int bucket = -1, hash = -1;
        Map<int> m;
        EXPECT_EQ(m.Find(c.key, &bucket, &hash), nullptr);
        EXPECT_EQ(hash, c.hash);
        if (c.bucket >= 0) {
            EXPECT_EQ(bucket, c.bucket) << c.key;
        }
    }
}

TEST(Map, HighBytesHashNegativeButLandInABucket) {
    // 0xFF sign-extends to -1: the one-character key hashes to -1.
    EXPECT_EQ(Map<int>::HashKey("\xff"), -1);
    Map<int> m;
    int bucket = -1;
    m.Find("\xff", &bucket);
    EXPECT_EQ(bucket, 511);  // the non-negative remainder of -1
    const char* keys[] = {"\xff", "\x80", "\xe9t\xe9", "a\xc3\xa9"};
    for (const char* k : keys) {
        EXPECT_TRUE(m.Insert(k, 7));
        m.Find(k, &bucket);
        EXPECT_GE(bucket, 0);
        EXPECT_LT(bucket, 512);
        ASSERT_NE(m.Find(k), nullptr);
        EXPECT_EQ(m.Find(k)->value, 7);
    }
    EXPECT_EQ(m.count, 4);
}

TEST(Map, SecondInsertOfAKeyIsRefused) {
    Map<int> m;
    EXPECT_TRUE(m.Insert("x", 1));
    EXPECT_FALSE(m.Insert("x", 2));
    ASSERT_NE(m.Find("x"), nullptr);
    EXPECT_EQ(m.Find("x")->value, 1);
    EXPECT_EQ(m.count, 1);
    // Names are compared exactly.
    EXPECT_EQ(m.Find("X"), nullptr);
    EXPECT_TRUE(m.Insert("X", 3));
    EXPECT_EQ(m.count, 2);
}

TEST(Map, KeysOfMoreThan511CharactersAreRefused) {
    Map<int> m;
    std::string longest(511, 'k');
    std::string tooLong(512, 'k');
    EXPECT_TRUE(m.Insert(longest.c_str(), 1));
    ASSERT_NE(m.Find(longest.c_str()), nullptr);
    EXPECT_EQ(std::string(m.Find(longest.c_str())->key), longest);
    EXPECT_FALSE(m.Insert(tooLong.c_str(), 2));
    EXPECT_EQ(m.Find(tooLong.c_str()), nullptr);  // not confused with its 511-character prefix
    EXPECT_FALSE(m.Remove(tooLong.c_str()));
    EXPECT_EQ(m.count, 1);
    EXPECT_FALSE(m.Insert(nullptr, 3));
}

TEST(Map, RemoveDeletesOnlyTheEntry) {
    Map<int> m;
    // ab and ba land in different buckets; removing one leaves the others.
    EXPECT_TRUE(m.Insert("ab", 1));
    EXPECT_TRUE(m.Insert("ba", 2));
    EXPECT_TRUE(m.Insert("", 3));
    EXPECT_TRUE(m.Remove("ab"));
    EXPECT_FALSE(m.Remove("ab"));
    EXPECT_EQ(m.Find("ab"), nullptr);
    EXPECT_EQ(m.Find("ba")->value, 2);
    EXPECT_EQ(m.Find("")->value, 3);
    EXPECT_EQ(m.count, 2);
    EXPECT_TRUE(m.RemoveAll());
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.Find("ba"), nullptr);
}

struct Counted {
    explicit Counted(int* d) : deletions(d) {}
    virtual ~Counted() { ++*deletions; }
    int* deletions;
};

TEST(Map, RemoveAllDeletingValuesDeletesEveryPresentValue) {
    int deletions = 0;
    {
        Map<Counted*> m;
        EXPECT_TRUE(m.Insert("a", new Counted(&deletions)));
        EXPECT_TRUE(m.Insert("b", new Counted(&deletions)));
        EXPECT_TRUE(m.Insert("none", nullptr));
        EXPECT_TRUE(m.RemoveAllDeletingValues());
        EXPECT_EQ(m.count, 0);
        EXPECT_EQ(deletions, 2);
        // The plain RemoveAll of the destructor leaves values alone.
        Counted kept(&deletions);
        EXPECT_TRUE(m.Insert("kept", &kept));
    }
    EXPECT_EQ(deletions, 3);  // only kept's own destruction
}

TEST(Map, IteratorWalksBucketsInOrderAndEndsAfterTheLast) {
    Map<int> m;
    Map<int>::Iterator empty(m);
    EXPECT_EQ(empty.entry, nullptr);

    // \xff lands in bucket 511, the last one; ab in 369 and ba in 362.
    EXPECT_TRUE(m.Insert("ab", 1));
    EXPECT_TRUE(m.Insert("\xff", 2));
    EXPECT_TRUE(m.Insert("ba", 3));
    std::vector<std::string> seen;
    Map<int>::Iterator it(m);
    for (; it.entry; it.Next()) seen.push_back(it.entry->key);
    EXPECT_EQ(seen, (std::vector<std::string>{"ba", "ab", "\xff"}));
    EXPECT_EQ(it.bucketIndex, 511);
    it.Next();  // stepping past the end stays at the end
    EXPECT_EQ(it.entry, nullptr);
}

TEST(Map, EntriesOfOneBucketKeepInsertionOrder) {
    // Three two-character keys that share bucket 0, found by search, inserted in reverse order.
    Map<int> m;
    std::vector<std::string> bucket0;
    for (int c = 1; c < 128 && bucket0.size() < 3; ++c) {
        for (int d = 1; d < 128 && bucket0.size() < 3; ++d) {
            char key[3] = {static_cast<char>(c), static_cast<char>(d), 0};
            int b = -1;
            m.Find(key, &b);
            if (b == 0)
                bucket0.push_back(key);
        }
    }
    ASSERT_EQ(bucket0.size(), 3u);
    for (int i = 2; i >= 0; --i) EXPECT_TRUE(m.Insert(bucket0[i].c_str(), i));
    std::vector<int> order;
    for (Map<int>::Iterator it(m); it.entry; it.Next()) order.push_back(it.entry->value);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

// Law on seeded random keys: the map agrees with std::map after random inserts and removals.
TEST(Map, AgreesWithAReferenceMapOnRandomOperations) {
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Map<int> m;
    std::map<std::string, int> ref;
    for (int step = 0; step < 3000; ++step) {
        std::string key;
        int len = static_cast<int>(rng() % 4);
        for (int i = 0; i < len; ++i) key += static_cast<char>(1 + rng() % 255);
        if (rng() % 3) {
            bool fresh = ref.find(key) == ref.end();
            EXPECT_EQ(m.Insert(key.c_str(), step), fresh);
            if (fresh)
                ref[key] = step;
        } else {
            EXPECT_EQ(m.Remove(key.c_str()), ref.erase(key) == 1);
        }
    }
    EXPECT_EQ(m.count, static_cast<int>(ref.size()));
    std::set<std::string> walked;
    for (Map<int>::Iterator it(m); it.entry; it.Next()) {
        EXPECT_TRUE(walked.insert(it.entry->key).second);
        EXPECT_EQ(ref.at(it.entry->key), it.entry->value);
    }
    EXPECT_EQ(walked.size(), ref.size());
}

}  // namespace
