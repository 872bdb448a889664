// Unit tests of interned name ranks and of the blade keys made from them: ranks against byte
// comparisons of tokens and joined keys, across renumbering, and keys that go stale when vectors change.
#include "containers/name_ranks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/blade.h"
#include "geometry/blade_accumulator.h"
#include "geometry/builtin_vectors.h"
#include "geometry/composite_vector.h"
#include "geometry/sum_of_blades.h"
#include "support/allocation_hook.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SortKeyOf;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;
using Utilities::CompareNameTokens;
using Utilities::NameRanks;

namespace {

int Sign(int x) {
    return (x > 0) - (x < 0);
}

int SignOf(Utilities::CompareResult r) {
    return r == Utilities::LessThan ? -1 : (r == Utilities::GreaterThan ? 1 : 0);
}

// A token written out: the name's bytes, then "^" when followed or the end of the key, which reads
// as -1, below every byte. A token that stops after its "^" is a prefix of a longer one.
std::vector<int> TokenText(const std::string& name, bool followed) {
    std::vector<int> text;
    for (unsigned char c : name) text.push_back(c);
    text.push_back(followed ? '^' : -1);
    return text;
}

int CompareTexts(const std::vector<int>& x, const std::vector<int>& y) {
    if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end()))
        return -1;
    return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) ? 1 : 0;
}

int CompareTokenTexts(const std::string& a, bool aFollowed, const std::string& b, bool bFollowed) {
    return CompareTexts(TokenText(a, aFollowed), TokenText(b, bFollowed));
}

// Names built to meet the hard cases: prefixes of one another, bytes just below and above "^" and
// the other usual bytes, bytes past 127, "^" inside a name, the empty name, long names.
std::string RandomName(std::mt19937& random, bool rankableOnly) {
    static const char kBytes[] = {'e', '1', '0', '9', 'A',    'Z',    ']',   '^',
                                  '_', '`', 'b', '~', '\x7f', '\x80', '\xff'};
    std::uniform_int_distribution<int> lengths(0, 5), bytes(0, sizeof kBytes - 1), longOne(0, 30);
    int length = longOne(random) == 0 ? 40 : lengths(random);
    std::string name;
    for (int i = 0; i < length; ++i) {
        char c = kBytes[bytes(random)];
        if (rankableOnly && c == '^')
            c = '_';
        name += c;
    }
    if (rankableOnly && name.empty())
        name = "e";
    return name;
}

TEST(NameRanks, TokensCompareAsTheirBytes) {
    // Cases named by what they meet, then random pairs of the same kinds.
    struct Case {
        const char* a;
        bool aFollowed;
        const char* b;
        bool bFollowed;
    };
    const Case cases[] = {
        {"e1", false, "e1", true},                                   // the end of the key below "^"
        {"e1", true, "e1b", false},                                  // "^" (0x5e) below 'b' (0x62)
        {"e1", true, "e1A", true},                                   // 'A' below "^"
        {"e1", false, "e10", false},                                 // a name that begins another
        {"a", true, "a^b", false},                                   // "a" then "^" begins the name "a^b"
        {"a", true, "a^", true},                                     // and the name "a^" followed
        {"", false, "", true},                                       // the empty name, ending or followed
        {"", true, "^", false},      {"e1", true, "e1\xff", false},  // a byte past 127
        {"e_", false, "e^", false},                                  // '_' just above "^"
        {"e]", false, "e^", false},                                  // ']' just below
        {"x", false, "x", false},                                    // the same token
        {"x", true, "x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareNameTokens(c.a, c.aFollowed, c.b, c.bFollowed)),
                  CompareTokenTexts(c.a, c.aFollowed, c.b, c.bFollowed))
            << "'" << c.a << "' " << c.aFollowed << " vs '" << c.b << "' " << c.bFollowed;
        EXPECT_EQ(Sign(CompareNameTokens(c.b, c.bFollowed, c.a, c.aFollowed)),
                  CompareTokenTexts(c.b, c.bFollowed, c.a, c.aFollowed));
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string a = RandomName(random, false), b = RandomName(random, false);
        if (i % 3 == 0)
            b = a + b;  // one begins the other
        const bool af = i % 2 != 0, bf = (i / 2) % 2 != 0;
        ASSERT_EQ(Sign(CompareNameTokens(a.c_str(), af, b.c_str(), bf)), CompareTokenTexts(a, af, b, bf))
            << "'" << a << "' " << af << " vs '" << b << "' " << bf;
    }
}

TEST(NameRanks, RanksKeepTheOrderOfTokensAsNamesArrive) {
    // Names arrive in batches (ascending, descending, nested prefixes that crowd one place, random);
    // after each batch every pair of tokens of all names so far compares by rank as by bytes. The
    // nested names run out of room between neighbours, so ranks are renumbered on the way.
    std::mt19937 random(11);
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> ascending, descending, nested, shuffled;
    for (int i = 0; i < 300; ++i) ascending.push_back("rank_up" + std::to_string(1000 + i));
    for (int i = 300; i > 0; --i) descending.push_back("rank_down" + std::to_string(1000 + i));
    std::string deep = "rank_nest";
    for (int i = 0; i < 60; ++i) {
        deep += "0";
        nested.push_back(deep);        // each between the last one and its token followed by "^"
        nested.push_back(deep + "1");  // and beside it
    }
    for (int i = 0; i < 400; ++i) shuffled.push_back("rank_r" + RandomName(random, false));
    batches = {ascending, descending, nested, shuffled};
    const unsigned before = NameRanks::Generation();
    for (const auto& batch : batches) {
        for (const std::string& name : batch) {
            const std::uint32_t id = NameRanks::Intern(name.c_str());
            EXPECT_EQ(NameRanks::Intern(name.c_str()), id);
            EXPECT_EQ(std::string(NameRanks::NameOf(id)), name);
            EXPECT_EQ(NameRanks::Rankable(id), !name.empty() && name.find('^') == std::string::npos) << name;
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        // Every token of the names so far, sorted by rank, stands in the order of its text.
        struct Token {
            std::uint32_t rank;
            std::vector<int> text;
        };
        std::vector<Token> tokens;
        for (const std::string& name : names) {
            for (bool followed : {false, true})
                tokens.push_back(
                    {NameRanks::Rank(NameRanks::Intern(name.c_str()), followed), TokenText(name, followed)});
        }
        std::sort(tokens.begin(), tokens.end(),
                  [](const Token& a, const Token& b) { return a.rank < b.rank; });
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            ASSERT_LT(tokens[i].rank, tokens[i + 1].rank);
            ASSERT_EQ(CompareTexts(tokens[i].text, tokens[i + 1].text), -1)
                << "after " << names.size() << " names";
        }
    }
    EXPECT_NE(NameRanks::Generation(), before) << "the nested names were to make the ranks renumber";
}

// A blade of these names in this order (not canonicalized), from vectors that look their names up.
std::unique_ptr<Blade> BladeOf(const TestSupport::TestMetric& metric, const std::vector<std::string>& names) {
    std::unique_ptr<Blade> b(new Blade);
    b->coefficient.AssignNumber(1.0);
    for (const std::string& name : names)
        b->vectors.InsertAfter(new TestSupport::TestVector(metric, name), b->vectors.tail);
    return b;
}

int TextOrder(const Blade& x, const Blade& y) {
    return Sign(SortKeyOf(x).compare(SortKeyOf(y)));
}

TEST(NameRanks, BladeKeysCompareAsJoinedTextsAcrossRenumbering) {
    // Random blades of up to nine names (past the size of a kept key), compared every one with every
    // other several times; between the rounds new names crowd in, renumbering the ranks, so that
    // kept keys go stale. Each comparison is checked against the byte comparison of the joined texts.
    TestSupport::TestMetric metric;
    std::mt19937 random(5);
    std::vector<std::string> pool;
    for (int i = 0; i < 24; ++i) pool.push_back("k" + RandomName(random, i % 4 != 0));
    pool.push_back("k1");
    pool.push_back("k1b");
    pool.push_back("k10");
    std::vector<std::unique_ptr<Blade>> blades;
    blades.emplace_back(new Blade);  // the scalar, key ""
    std::uniform_int_distribution<int> grades(1, 9), pick(0, static_cast<int>(pool.size()) - 1);
    for (int i = 0; i < 120; ++i) {
        std::vector<std::string> names;
        for (int k = grades(random) - (i % 3 == 0 ? 0 : 6); k > 0; --k) names.push_back(pool[pick(random)]);
        if (names.empty())
            names.push_back(pool[pick(random)]);
        blades.push_back(BladeOf(metric, names));
    }
    // Prefix chains of one blade: a key that begins another.
    blades.push_back(BladeOf(metric, {"k1"}));
    blades.push_back(BladeOf(metric, {"k1", "k1b"}));
    blades.push_back(BladeOf(metric, {"k1b"}));
    blades.push_back(BladeOf(metric, {"k10", "k1"}));
    const unsigned before = NameRanks::Generation();
    std::string crowd = "k1";
    for (int round = 0; round < 4; ++round) {
        for (const auto& x : blades) {
            for (const auto& y : blades) {
                ASSERT_EQ(SignOf(x->CompareTo(y.get())), TextOrder(*x, *y))
                    << "round " << round << ": '" << SortKeyOf(*x) << "' vs '" << SortKeyOf(*y) << "'";
            }
        }
        // Names that fall next to the pool's own, crowding the room between their ranks.
        for (int k = 0; k < 40; ++k) {
            crowd += "0";
            NameRanks::Intern(crowd.c_str());
            NameRanks::Intern((crowd + "A").c_str());
        }
        // And a blade holding some of them, interned by its first comparison.
        blades.push_back(BladeOf(metric, {crowd + "Z", "k1"}));
    }
    EXPECT_NE(NameRanks::Generation(), before) << "the crowding names were to make the ranks renumber";
}

std::vector<std::string> NamesOf(const Blade& b) {
    std::vector<std::string> names;
    for (auto* it = b.vectors.head; it; it = it->next)
        names.push_back(static_cast<GeometricAlgebra::Vector*>(it)->Name());
    return names;
}

// The reference of likeness: both name lists sorted by text with the exchanges counted.
bool LikeByText(const Blade& x, const Blade& y, int& sign) {
    auto sorted = [](const Blade& b, int& swaps) {
        std::vector<std::string> names = NamesOf(b);
        if (!b.canonical) {
            for (std::size_t i = 1; i < names.size(); ++i) {
                for (std::size_t j = i; j > 0 && names[j - 1] > names[j]; --j) {
                    std::swap(names[j - 1], names[j]);
                    ++swaps;
                }
            }
        }
        return names;
    };
    int swaps = 0;
    std::vector<std::string> a = sorted(x, swaps), b = sorted(y, swaps);
    sign = swaps % 2 == 0 ? 1 : -1;
    return a == b;
}

TEST(NameRanks, LikenessAsByTexts) {
    // Blades of few names with repeats, canonical or not, against each other: IsLike with its sign
    // and HasSameVectors as the text reference says.
    TestSupport::TestMetric metric;
    const std::vector<std::string> names = {"e1", "e10", "e1b", "e2", "", "a^b", "\xff", "e1_e2b"};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> grades(0, 3), pick(0, static_cast<int>(names.size()) - 1), coin(0, 1);
    std::vector<std::unique_ptr<Blade>> blades;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> chosen;
        for (int k = grades(random); k > 0; --k) chosen.push_back(names[pick(random)]);
        blades.push_back(BladeOf(metric, chosen));
        if (coin(random)) {
            blades.back()->canonical = false;
            blades.back()->Canonicalize();
        }
    }
    for (const auto& x : blades) {
        for (const auto& y : blades) {
            int expectedSign = 0;
            const bool expected = LikeByText(*x, *y, expectedSign);
            RationalExpression sign(7.0);
            ASSERT_EQ(x->IsLike(*y, sign), expected)
                << "'" << SortKeyOf(*x) << "' vs '" << SortKeyOf(*y) << "'";
            if (expected) {
                EXPECT_TRUE(sign.EqualsNumber(expectedSign));
            }
            EXPECT_EQ(x->HasSameVectors(*y), NamesOf(*x) == NamesOf(*y))
                << "'" << SortKeyOf(*x) << "' vs '" << SortKeyOf(*y) << "'";
        }
    }
}

TEST(NameRanks, KeysOfChangedVectorsAreMadeAgain) {
    // Each change of a blade's vectors after its key was kept: the next comparisons answer for the
    // new vectors. Every blade is compared with probes before and after the change.
    TestSupport::TestMetric metric;
    metric.SetBar("c", "a", 1.0).SetBar("a", "z", 1.0).SetBar("b", "y", -1.0);
    struct Change {
        const char* what;
        std::vector<std::string> names;
        void (*apply)(Blade& b, const TestSupport::TestMetric& metric);
    };
    const Change changes[] = {
        {"canonicalized",
         {"c", "a"},
         [](Blade& b, const TestSupport::TestMetric&) {
             b.canonical = false;
             b.Canonicalize();
         }},
        {"barred", {"a", "b"}, [](Blade& b, const TestSupport::TestMetric&) { b.Bar(); }},
        {"a vector removed",
         {"a", "b", "c"},
         [](Blade& b, const TestSupport::TestMetric&) { b.RemoveVector("a"); }},
        {"vectors assigned",
         {"a"},
         [](Blade& b, const TestSupport::TestMetric& m) {
             Utilities::List list;
             list.InsertAfter(new TestSupport::TestVector(m, "z"), nullptr);
             list.InsertAfter(new TestSupport::TestVector(m, "b"), list.tail);
             b.AssignVectors(list, RationalExpression(1.0));
         }},
        {"a vector inserted directly",
         {"b"},
         [](Blade& b, const TestSupport::TestMetric& m) {
             b.vectors.InsertBefore(new TestSupport::TestVector(m, "a"), b.vectors.head);
         }},
        {"the list reversed",
         {"a", "c"},
         [](Blade& b, const TestSupport::TestMetric&) { b.vectors.Reverse(); }},
        {"the last vector removed directly",
         {"a", "c"},
         [](Blade& b, const TestSupport::TestMetric&) { b.vectors.Remove(b.vectors.tail, true); }},
        {"assigned another blade",
         {"a", "b"},
         [](Blade& b, const TestSupport::TestMetric& m) {
             std::unique_ptr<Blade> other = BladeOf(m, {"c"});
             b.Assign(*other);
         }},
        {"reset", {"a"}, [](Blade& b, const TestSupport::TestMetric&) { b.Reset(); }},
        {"a new name in",
         {"a", "c"},
         [](Blade& b, const TestSupport::TestMetric& m) {
             b.vectors.InsertAfter(new TestSupport::TestVector(m, "b_new_between"), b.vectors.head);
         }},
    };
    std::vector<std::unique_ptr<Blade>> probes;
    probes.emplace_back(new Blade);
    for (const char* p : {"a", "b", "c", "y", "z", "b_new", "b_new_between_z"})
        probes.push_back(BladeOf(metric, {p}));
    probes.push_back(BladeOf(metric, {"a", "b"}));
    probes.push_back(BladeOf(metric, {"a", "c"}));
    probes.push_back(BladeOf(metric, {"b", "z"}));
    for (const Change& change : changes) {
        std::unique_ptr<Blade> b = BladeOf(metric, change.names);
        for (const auto& p : probes)
            ASSERT_EQ(SignOf(b->CompareTo(p.get())), TextOrder(*b, *p)) << change.what;
        std::unique_ptr<Blade> copy = BladeOf(metric, change.names);
        change.apply(*b, metric);
        for (const auto& p : probes) {
            EXPECT_EQ(SignOf(b->CompareTo(p.get())), TextOrder(*b, *p))
                << change.what << ": '" << SortKeyOf(*b) << "' vs '" << SortKeyOf(*p) << "'";
            EXPECT_EQ(SignOf(p->CompareTo(b.get())), TextOrder(*p, *b)) << change.what;
            EXPECT_EQ(p->HasSameVectors(*b), NamesOf(*p) == NamesOf(*b)) << change.what;
        }
        EXPECT_EQ(SignOf(b->CompareTo(copy.get())), TextOrder(*b, *copy)) << change.what;
        EXPECT_NE(SortKeyOf(*b), SortKeyOf(*copy)) << change.what << " was to change the key";
    }
}

TEST(NameRanks, SumsFindLikeBladesAsBefore) {
    // A sum in order and one out of order (a blade left non-canonical): AddBlade merges like blades
    // with their sign and places new ones by key, for canonical and non-canonical blades alike.
    TestSupport::TestMetric metric;
    SumOfBlades m;
    TestSupport::AddBlade(m, metric, 1.0, "e1 e2");
    TestSupport::AddBlade(m, metric, 2.0, "e2 e3");
    TestSupport::AddBlade(m, metric, 3.0, "e1");
    TestSupport::AddBlade(m, metric, 4.0, "e3 e1");  // -4 e1^e3
    TestSupport::AddBlade(m, metric, 5.0, "e2 e1");  // -5 e1^e2, with 1 e1^e2: -4
    EXPECT_EQ(TestSupport::Describe(m), "3*e1 + -4*e1^e2 + -4*e1^e3 + 2*e2^e3");
    std::unique_ptr<Blade> loose = BladeOf(metric, {"e3", "e2"});  // not canonical: like e2^e3, sign -1
    loose->canonical = false;
    RationalExpression sign;
    Blade* found = m.FindLikeBlade(*loose, sign);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SortKeyOf(*found), "e2^e3");
    EXPECT_TRUE(sign.EqualsNumber(-1.0));
    std::unique_ptr<Blade> absent = BladeOf(metric, {"e1", "e2", "e3"});
    absent->canonical = true;
    EXPECT_EQ(m.FindLikeBlade(*absent, sign), nullptr);
    EXPECT_TRUE(m.AddBlade(*loose));  // -1 more on e2^e3
    EXPECT_TRUE(m.AddBlade(*absent));
    EXPECT_EQ(TestSupport::Describe(m), "3*e1 + -4*e1^e2 + 1*e1^e2^e3 + -4*e1^e3 + 1*e2^e3");
    // A blade of the sum cancelled away, then found no more.
    std::unique_ptr<Blade> cancel = BladeOf(metric, {"e1"});
    cancel->canonical = true;
    cancel->coefficient.AssignNumber(-3.0);
    EXPECT_TRUE(m.AddBlade(*cancel));
    EXPECT_EQ(m.FindLikeBlade(*cancel, sign), nullptr);
    EXPECT_EQ(TestSupport::Describe(m), "-4*e1^e2 + 1*e1^e2^e3 + -4*e1^e3 + 1*e2^e3");
    EXPECT_TRUE(m.IsCanonical());
}

TEST(NameRanks, VectorsThatRememberTheirNumbersGiveTheNumbersOfTheirNames) {
    // Built-in vectors remember one number per class, composite vectors one per object (a clone takes
    // it): each is the number of the name's text, and blades of them compare as their texts.
    TestSupport::TestMetric metric;
    for (const char* name : {"e0", "e1", "e2", "e3", "no", "ni", "e0b", "e1b", "e2b", "e3b", "nob", "nib"}) {
        std::unique_ptr<GeometricAlgebra::Vector> v(GeometricAlgebra::CreateBuiltinVector(name));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->NameId(), NameRanks::Intern(name)) << name;
    }
    GeometricAlgebra::CompositeVector composite(new TestSupport::TestVector(metric, "e1"),
                                                new TestSupport::TestVector(metric, "e2b"));
    ASSERT_STREQ(composite.Name(), "e1_e2b");
    EXPECT_EQ(composite.NameId(), NameRanks::Intern("e1_e2b"));
    std::unique_ptr<GeometricAlgebra::Vector> clone(composite.CloneVector());
    EXPECT_EQ(clone->NameId(), NameRanks::Intern("e1_e2b"));
    std::vector<std::unique_ptr<Blade>> blades;
    for (const char* name : {"e1", "e1_e2", "e1_e2b", "e1_e2b_", "e1b", "e1^e2"})
        blades.push_back(BladeOf(metric, {name}));
    blades.push_back(BladeOf(metric, {"e1", "e2"}));
    auto withComposite = std::unique_ptr<Blade>(new Blade);
    withComposite->vectors.InsertAfter(composite.CloneVector(), nullptr);
    for (const auto& b : blades) {
        EXPECT_EQ(SignOf(withComposite->CompareTo(b.get())), TextOrder(*withComposite, *b)) << SortKeyOf(*b);
        EXPECT_EQ(SignOf(b->CompareTo(withComposite.get())), TextOrder(*b, *withComposite)) << SortKeyOf(*b);
    }
}

TEST(NameRanks, RunningOutOfMemoryLeavesTheTableAsItWas) {
    // Each allocation of interning a new name fails in turn: the name is not in, every earlier name
    // keeps its number and ranks, and the next try takes it. Over many names every array grows on
    // the way. A comparison that meets such a name answers as the texts do, and throws nothing.
    TestSupport::TestMetric metric;
    std::unique_ptr<Blade> probe = BladeOf(metric, {"oom_m"});
    for (int i = 0; i < 300; ++i) {
        const std::string name = "oom_" + std::to_string(1000 + 7 * i % 300);
        const std::uint32_t earlier = NameRanks::Intern("oom_m");
        const std::size_t count = NameRanks::Count();
        const std::uint32_t rankBefore = NameRanks::Rank(earlier, true);
        const unsigned generation = NameRanks::Generation();
        std::unique_ptr<Blade> blade = BladeOf(metric, {name});
        const int expected = TextOrder(*blade, *probe);
        for (long n = 1;; ++n) {
            hook = AllocationHook{0, n, true, false, hook.live};
            bool threw = false;
            try {
                NameRanks::Intern(name.c_str());
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            hook.armed = false;
            if (!threw)
                break;
            ASSERT_EQ(NameRanks::Count(), count) << name << " failing at " << n;
            ASSERT_EQ(NameRanks::Intern("oom_m"), earlier);
            ASSERT_EQ(NameRanks::Rank(earlier, true), rankBefore);
            ASSERT_EQ(NameRanks::Generation(), generation);
            // The same allocation failing inside a comparison: the texts answer.
            hook = AllocationHook{0, n, true, false, hook.live};
            std::unique_ptr<Blade> fresh = BladeOf(metric, {name});
            hook.armed = false;
            hook = AllocationHook{0, n, true, false, hook.live};
            Utilities::CompareResult order = Utilities::EqualTo;
            EXPECT_NO_THROW(order = fresh->CompareTo(probe.get())) << name << " failing at " << n;
            hook.armed = false;
            EXPECT_EQ(SignOf(order), expected) << name;
            ASSERT_LT(n, 50) << "interning one name should take a few allocations";
        }
        EXPECT_EQ(NameRanks::Count(), count + 1) << name << " was new";
        EXPECT_EQ(SignOf(blade->CompareTo(probe.get())), expected) << name;
        EXPECT_EQ(std::string(NameRanks::NameOf(NameRanks::Intern(name.c_str()))), name);
    }
}

}  // namespace
