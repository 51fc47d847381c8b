// Delegates are held weakly: a widget keeps a WeakDelegate<P> to the object that
// implements its protocol P, and the reference turns null when that object goes away.
// Every delegate protocol derives virtually from DelegateProtocol, so an object that
// implements several protocols (or is also a view) still has one lifetime token.
//
//   class ViewThingDelegate : public virtual toolkit::DelegateProtocol {
//    public:
//     virtual void ViewThing_Clic(long tag_view, std::uint64_t modifiers) = 0;
//   };
//   toolkit::WeakDelegate<ViewThingDelegate> delegate_view_;
//   if (auto* d = delegate_view_.get()) d->ViewThing_Clic(tag_view(), modifiers);
#pragma once

#include "platform/ui/weak_ref.h"

namespace pelmo::toolkit {

using DelegateProtocol = ui::WeakTarget;

template <class Protocol>
using WeakDelegate = ui::WeakRef<Protocol>;

}  // namespace pelmo::toolkit
