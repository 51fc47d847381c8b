// One way to build a node with the private record of its kind: a video filter, an audio
// filter, an audio analyser, an audio reader back-end.
//
// The builder owns the new node and a value-initialised private record (or one built
// beforehand) until done(): a create that throws before then frees both, the record's
// contents through the kind's `Release` (which must cope with a partly filled record) and the
// record itself. done()
// hands the record to the node together with a destroy routine that releases it the same
// way (destroy for a routine given the node, free_record for one given the record), so each
// create says only what is particular to its kind:
//
//   NodeBuilder<VideoFilter, PadPriv, release_pad> b(VIDEO_FILTER_PAD, 1);
//   PadPriv& priv = b.priv();
//   ...checks and allocations that may throw...
//   return b.done(filter_pad_process);
#pragma once

#include <memory>
#include <utility>

// How a node kind is allocated, freed, given its routines and its private record (with
// attach<Builder>, which picks the builder's destroy or free_record); specialised beside each
// node type.
template <class Node>
struct NodeTraits;

// Tag of the builder constructor that takes a record built beforehand.
struct AdoptRecord {};

template <class Node, class Priv, void (*Release)(Priv&)>
class NodeBuilder {
  using Traits = NodeTraits<Node>;

 public:
  template <class... Args>
  explicit NodeBuilder(Args&&... alloc_args)
      : priv_(new Priv{}), node_(Traits::alloc(std::forward<Args>(alloc_args)...)) {}
  // Takes ownership of `priv` (built and checked by the caller) at once, even if the node's
  // allocation then fails.
  template <class... Args>
  NodeBuilder(AdoptRecord, Priv* priv, Args&&... alloc_args)
      : priv_(priv), node_(Traits::alloc(std::forward<Args>(alloc_args)...)) {}
  NodeBuilder(const NodeBuilder&) = delete;
  NodeBuilder& operator=(const NodeBuilder&) = delete;

  Node& node() { return *node_; }
  Priv& priv() { return *priv_; }

  // The complete node, owning its record; the builder lets go of both.
  template <class... Routines>
  Node* done(Routines... routines) {
    Traits::set_routines(*node_, routines...);
    Traits::template attach<NodeBuilder>(*node_, priv_.release());
    return node_.release();
  }

  // The node's destroy routine: releases and frees the record, leaves no pointer to it.
  static void destroy(Node* node) {
    std::unique_ptr<Priv, FreePriv> priv(static_cast<Priv*>(Traits::detach(*node)));
  }
  // The same, given the record alone.
  static void free_record(void* priv) { std::unique_ptr<Priv, FreePriv> p(static_cast<Priv*>(priv)); }

 private:
  struct FreePriv {
    void operator()(Priv* p) const {
      Release(*p);
      delete p;
    }
  };
  struct FreeNode {
    void operator()(Node* n) const { Traits::free(n); }
  };
  // The record first: it is freed last, after a node that may still point at it.
  std::unique_ptr<Priv, FreePriv> priv_;
  std::unique_ptr<Node, FreeNode> node_;
};
