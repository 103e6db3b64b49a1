/*
 * Links and unlinks elements in a ring closed by its head, so neither insertion nor removal needs
 * a special case at the ends. A nil FSuc marks an element in no list.
 */
#include "lib/SIMSET.h"

#include <typeinfo>

namespace engraving {

namespace {

// Head is final, so comparing run-time types tells a head from an element.
bool IsHead(const Linkage* l) { return typeid(*l) == typeid(Head); }

}  // namespace

Link* Head::First() const { return Empty() ? nullptr : static_cast<Link*>(FSuc); }

Link* Head::Last() const { return Empty() ? nullptr : static_cast<Link*>(FPred); }

Link* Link::Suc() const {
  if (FSuc == nullptr || IsHead(FSuc)) return nullptr;
  return static_cast<Link*>(FSuc);
}

Link* Link::CyclicSuc() const {
  if (FSuc == nullptr) return nullptr;
  // This element is in the ring, so the head's successor is an element too; a lone element gets
  // itself.
  if (IsHead(FSuc)) return static_cast<Link*>(FSuc->FSuc);
  return static_cast<Link*>(FSuc);
}

void Link::Out() {
  if (FSuc == nullptr) return;
  FSuc->FPred = FPred;
  FPred->FSuc = FSuc;
  FSuc = nullptr;
  FPred = nullptr;
}

void Link::Follow(Linkage* X) {
  Out();
  // Tested after Out, so an element told to follow itself ends in no list.
  if (X == nullptr || X->FSuc == nullptr) return;
  FPred = X;
  FSuc = X->FSuc;
  X->FSuc = this;
  FSuc->FPred = this;
}

void Link::Precede(Linkage* X) {
  Out();
  if (X == nullptr || X->FSuc == nullptr) return;
  FSuc = X;
  FPred = X->FPred;
  X->FPred = this;
  FPred->FSuc = this;
}

}  // namespace engraving
