// The string-keyed hash table of the system: 512 fixed buckets of intrusive lists of entries.
// It stores values but never owns them, except through the explicit RemoveAllDeletingValues.
#pragma once

#include <cstdint>
#include <cstring>

#include "containers/list.h"

namespace Utilities {

// Invariants: every entry sits in the bucket HashKey(key) selects, its stored hash is HashKey(key), no
// two entries share a key, count is the number of entries, and within a bucket entries keep insertion
// order. Keys hold at most MaxKeyLength characters: a longer key is refused, never truncated, so two
// different long keys can never collide into one entry.
template <typename T>
class Map {
  public:
    static constexpr int bucketCount = 512;
    static constexpr int keySize = 512;
    static constexpr int MaxKeyLength = keySize - 1;

    class TableEntry : public List::Item {
      public:
        TableEntry(const T& v, int h) : value(v), hash(h) { key[0] = '\0'; }
        T value;
        int hash;
        char key[keySize];
    };

    class Iterator {
      public:
        explicit Iterator(const Map& m) : map(&m) {
            entry = static_cast<TableEntry*>(map->buckets[0].head);
            SkipEmptyBuckets();
        }
        virtual ~Iterator() = default;

        void Next() {
            if (!entry)
                return;
            entry = static_cast<TableEntry*>(entry->next);
            SkipEmptyBuckets();
        }

        const Map* map;
        int bucketIndex = 0;
        TableEntry* entry = nullptr;

      private:
        void SkipEmptyBuckets() {
            while (!entry && bucketIndex + 1 < bucketCount) {
                ++bucketIndex;
                entry = static_cast<TableEntry*>(map->buckets[bucketIndex].head);
            }
        }
    };

    Map() : buckets(new List[bucketCount]) {}
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    virtual ~Map() {
        RemoveAll();
        delete[] buckets;
    }

    // Each character, sign-extended as a signed byte, is XORed in shifted by (3k) mod 10. The shift is
    // done on unsigned bits so that negative characters shift without undefined behaviour.
    static int HashKey(const char* key) {
        uint32_t h = 0;
        if (!key)
            return 0;
        for (int k = 0; key[k] != '\0'; ++k) {
            uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[k])));
            h ^= c << ((3 * k) % 10);
        }
        return static_cast<int32_t>(h);
    }

    // The non-negative remainder of the hash: negative hashes (bytes of 0x80 and above) still land in
    // one of the 512 buckets.
    static int BucketOf(int hash) {
        int r = hash % bucketCount;
        return r < 0 ? r + bucketCount : r;
    }

    TableEntry* Find(const char* key, int* bucketOut = nullptr, int* hashOut = nullptr) const {
        int h = HashKey(key);
        int b = BucketOf(h);
        if (bucketOut)
            *bucketOut = b;
        if (hashOut)
            *hashOut = h;
        if (!key)
            return nullptr;
        for (List::Item* it = buckets[b].head; it; it = it->next) {
            TableEntry* e = static_cast<TableEntry*>(it);
            if (e->hash == h && std::strcmp(e->key, key) == 0)
                return e;
        }
        return nullptr;
    }

    // A key of more than MaxKeyLength characters is refused with false.
    bool Insert(const char* key, const T& value) {
        if (!key || std::strlen(key) > static_cast<size_t>(MaxKeyLength))
            return false;
        int b = 0;
        int h = 0;
        if (Find(key, &b, &h))
            return false;
        TableEntry* e = new TableEntry(value, h);
        std::memcpy(e->key, key, std::strlen(key) + 1);
        buckets[b].InsertAfter(e, buckets[b].tail);
        ++count;
        CheckInvariants();
        return true;
    }

    bool Remove(const char* key) {
        int b = 0;
        TableEntry* e = Find(key, &b);
        if (!e)
            return false;
        buckets[b].Remove(e, true);
        --count;
        CheckInvariants();
        return true;
    }

    bool RemoveAll() {
        bool ok = true;
        for (int b = 0; b < bucketCount; ++b) {
            int had = buckets[b].count;
            if (!buckets[b].RemoveAll(true))
                ok = false;
            count -= had - buckets[b].count;
        }
        return ok;
    }

    // Only for pointer-valued maps whose values the caller hands over for deletion.
    bool RemoveAllDeletingValues() {
        for (int b = 0; b < bucketCount; ++b) {
            List& bucket = buckets[b];
            while (bucket.head) {
                TableEntry* e = static_cast<TableEntry*>(bucket.head);
                bucket.Remove(e, false);
                --count;
                if (e->value)
                    delete e->value;
                e->DeleteSelf();
            }
        }
        return true;
    }

    List* buckets;
    int count = 0;

  private:
    void CheckInvariants() const {
#ifdef MIVEX_CHECK_INVARIANTS
        int total = 0;
        for (int b = 0; b < bucketCount; ++b) {
            if (!buckets[b].IsConsistent())
                __builtin_trap();
            for (const List::Item* it = buckets[b].head; it; it = it->next) {
                const TableEntry* e = static_cast<const TableEntry*>(it);
                if (e->hash != HashKey(e->key) || BucketOf(e->hash) != b)
                    __builtin_trap();
                ++total;
            }
        }
        if (total != count)
            __builtin_trap();
#endif
    }
};

}  // namespace Utilities
