/*
 * Exercises the circular doubly linked list by running short scripts of operations against a real
 * head and comparing the outcome with a string of element names. Each script builds its elements
 * on demand, and the ring is walked in both directions after each step, so a broken link shows up
 * at the operation that caused it. Separate tests cover an empty head, linear against cyclic
 * successors, and the checked conversion from a link to its derived type.
 */
#include "lib/SIMSET.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace engraving::testing {
namespace {

struct Named : Link {
  explicit Named(char n) : Name(n) {}
  char Name;
};

// The list as a string, walking forward with Suc; checks every ring invariant on the way.
std::string Walk(const Head& h) {
  // The casts below need every element in the list to be a Named.
  std::string forward, backward;
  for (Link* l = h.First(); l != nullptr; l = l->Suc()) forward += static_cast<Named*>(l)->Name;
  // Going backwards and inserting at the front yields the same order as the forward walk, so the
  // two strings can be compared directly.
  for (Linkage* l = h.FPred; l != &h; l = l->FPred)
    backward.insert(0, 1, static_cast<Named*>(l)->Name);
  EXPECT_EQ(forward, backward) << "FPred ring disagrees with FSuc ring";
  const Linkage* l = &h;
  // The check runs before the test for the head, so an empty ring is still checked once, on the
  // head's own two links.
  do {
    EXPECT_EQ(l->FSuc->FPred, l);
    EXPECT_EQ(l->FPred->FSuc, l);
    l = l->FSuc;
  } while (l != &h);
  EXPECT_EQ(h.Empty(), forward.empty());
  return forward;
}

// One step of a scripted sequence on elements named by letters; '0' names the head.
struct Op {
  // Out and destroy ignore Target; the scripts give 0 there, which becomes a null pointer and
  // creates no element.
  char Kind;  // 'p' Precede, 'f' Follow, 'o' Out, 'd' destroy
  char Element;
  char Target;
};

struct ListCase {
  const char* Name;
  std::vector<Op> Ops;
  std::string Expected;  // the list after the ops
  std::string Unlinked;  // elements that must be in no list afterwards
};

// GoogleTest calls this to show a parameter by its name in its output.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.Name; }

class ListSequence : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListSequence, KeepsRingInvariants) {
  const ListCase& c = GetParam();
  Head head;
  std::map<char, Named*> elements;
  // An element is created, in no list, when a script first names it, even if only as a target.
  auto get = [&](char n) {
    auto& e = elements[n];
    if (e == nullptr) e = new Named(n);
    return e;
  };
  for (const Op& op : c.Ops) {
    Linkage* target = op.Target == '0' ? static_cast<Linkage*>(&head)
                      : op.Target == 0 ? nullptr
                                       : get(op.Target);
    Named* e = get(op.Element);
    switch (op.Kind) {
      case 'p': e->Precede(target); break;
      case 'f': e->Follow(target); break;
      case 'o': e->Out(); break;
      case 'd':
        // The element may still be linked here, so its destructor has to close the gap. Erasing
        // the entry keeps the final cleanup from deleting it twice.
        delete e;
        elements.erase(op.Element);
        break;
    }
    Walk(head);
  }
  EXPECT_EQ(Walk(head), c.Expected);
  for (char n : c.Unlinked) {
    // Checked first because indexing the map with an absent letter would insert a null pointer,
    // which the next lines would dereference.
    ASSERT_TRUE(elements.count(n)) << n;
    EXPECT_EQ(elements[n]->FSuc, nullptr) << n;
    EXPECT_EQ(elements[n]->FPred, nullptr) << n;
    EXPECT_EQ(elements[n]->Suc(), nullptr) << n;
    EXPECT_EQ(elements[n]->CyclicSuc(), nullptr) << n;
  }
  // Linked elements are freed and dropped from the map first, leaving only the unlinked ones for
  // the last loop.
  while (!head.Empty()) {
    Link* l = head.First();
    l->Out();
    elements.erase(static_cast<Named*>(l)->Name);
    delete l;
  }
  for (auto& [n, e] : elements) delete e;
}

// Preceding the head appends and following it prepends. With ABC, C following A gives ACB. When
// the target is null, unlinked or the element itself, the element still leaves its old place and
// ends up in no list.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListSequence,
    ::testing::Values(
        ListCase{"AppendThree", {{'p', 'A', '0'}, {'p', 'B', '0'}, {'p', 'C', '0'}}, "ABC", ""},
        ListCase{"FollowHeadPrepends",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'p', 'C', '0'}, {'f', 'D', '0'}},
                 "DABC",
                 ""},
        ListCase{"FollowMovesWithinList",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'p', 'C', '0'}, {'f', 'C', 'A'}},
                 "ACB",
                 ""},
        ListCase{"PrecedeMovesWithinList",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'p', 'C', '0'}, {'p', 'A', 'C'}},
                 "BAC",
                 ""},
        ListCase{"OutTwiceIsHarmless",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'o', 'A', 0}, {'o', 'A', 0}},
                 "B",
                 "A"},
        ListCase{"FollowUnlinkedElementLeavesElementOut",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'f', 'B', 'X'}},
                 "A",
                 "BX"},
        ListCase{"PrecedeNilLeavesElementOut", {{'p', 'A', '0'}, {'p', 'A', 0}}, "", "A"},
        ListCase{"FollowItselfLeavesElementOut",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'f', 'B', 'B'}},
                 "A",
                 "B"},
        ListCase{"DestroyClosesGap",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'p', 'C', '0'}, {'d', 'B', 0}},
                 "AC",
                 ""},
        ListCase{"DestroyLastThenAppend",
                 {{'p', 'A', '0'}, {'p', 'B', '0'}, {'d', 'B', 0}, {'p', 'C', '0'}},
                 "AC",
                 ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Lists, NewHeadIsEmpty) {
  Head h;
  EXPECT_TRUE(h.Empty());
  EXPECT_EQ(h.First(), nullptr);
  EXPECT_EQ(h.Last(), nullptr);
}

TEST(Lists, SuccessorsLinearAndCyclic) {
  Head h;
  // Declared after the head, so they are destroyed before it.
  Named a('A'), b('B'), c('C');
  a.Precede(&h);
  EXPECT_EQ(h.First(), &a);
  EXPECT_EQ(h.Last(), &a);
  EXPECT_EQ(a.Suc(), nullptr);
  EXPECT_EQ(a.CyclicSuc(), &a);
  b.Precede(&h);
  c.Precede(&h);
  EXPECT_EQ(a.Suc(), &b);
  EXPECT_EQ(c.Suc(), nullptr);
  // The cyclic successor of the last element skips the head and wraps to the first.
  EXPECT_EQ(c.CyclicSuc(), &a);
  EXPECT_EQ(h.Last(), &c);
}

TEST(Lists, TypedConversion) {
  // Also a Link but not a Named, so the conversion must look at the object's actual type.
  struct Other : Link {};
  Named n('N');
  Other o;
  EXPECT_EQ(As<Named>(nullptr), nullptr);
  EXPECT_EQ(As<Named>(&n), &n);
  EXPECT_THROW(As<Named>(&o), std::bad_cast);
}

}  // namespace
}  // namespace engraving::testing
