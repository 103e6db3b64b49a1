// SIMSET: intrusive circular doubly linked lists closed by a sentinel head.
//
// Every collection of the system is such a list. An element carries its own two links, so it
// sits in at most one list; inserting it anywhere first takes it out of the list where it was.
// A list does not own its elements in the C++ sense: whoever owns the head empties it (take the
// first element out, destroy it, repeat) before the head goes.
#pragma once

#include <type_traits>
#include <typeinfo>

namespace engraving {

class Link;

// The common base of elements and heads: the two links of the ring.
class Linkage {
 public:
  Linkage() = default;
  Linkage(const Linkage&) = delete;
  Linkage& operator=(const Linkage&) = delete;
  // Virtual so that a linkage can be told to be a head or an element by its run-time class.
  virtual ~Linkage() = default;

  Linkage* FSuc = nullptr;   // next linkage of the ring; nil for an element in no list
  Linkage* FPred = nullptr;  // previous linkage of the ring; nil for an element in no list
};

// The sentinel of a list. A new head is an empty ring of itself.
class Head final : public Linkage {
 public:
  Head() { FSuc = FPred = this; }

  bool Empty() const { return FSuc == this; }
  Link* First() const;  // nil when empty
  Link* Last() const;   // nil when empty
};

// A list element; every model class that sits in a list derives from it.
class Link : public Linkage {
 public:
  // Takes the element out of its list before it goes.
  ~Link() override { Out(); }

  // The next element, or nil when this is the last one or in no list.
  Link* Suc() const;
  // The next element, stepping past the last one to the first; nil when in no list.
  Link* CyclicSuc() const;
  // Takes the element out of its list; no effect when it is in no list.
  void Out();
  // Out, then insert directly after X; stays in no list when X is nil or an element in no list.
  void Follow(Linkage* X);
  // Out, then insert directly before X; Precede(head) appends to the list.
  void Precede(Linkage* X);
};

// The typed conversion of list elements: nil stays nil, an element of another class raises
// std::bad_cast. Lists are homogeneous, so the error means a programming fault.
// For a final class the test is one comparison of run-time types.
template <class T>
T* As(Link* element) {
  if (element == nullptr) return nullptr;
  if constexpr (std::is_final_v<T>) {
    if (typeid(*element) != typeid(T)) throw std::bad_cast();
    return static_cast<T*>(element);
  } else {
    T* typed = dynamic_cast<T*>(element);
    if (typed == nullptr) throw std::bad_cast();
    return typed;
  }
}

}  // namespace engraving
