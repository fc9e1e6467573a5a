// The reference counting behind the key and value handles: a handle points
// at a body with an atomic count, copies share it, and the last one to let
// go frees what the body holds and then the body.
#pragma once

namespace registry_detail {

template <class Body>
Body* AddShare(Body* body)
{
    if (body)
        body->refs.fetch_add(1);
    return body;
}

// Empties slot; when that was the last share, free(*body) runs and the body
// is deleted.
template <class Body, class Free>
void DropShare(Body*& slot, Free free)
{
    Body* body = slot;
    slot = nullptr;
    if (body && body->refs.fetch_sub(1) - 1 <= 0) {
        free(*body);
        delete body;
    }
}

// Copy assignment for a handle whose Release() drops its share in slot.
template <class Handle, class Body>
Handle& AssignShare(Handle& self, Body*& slot, Body* other)
{
    if (other != slot) {
        AddShare(other);
        self.Release();
        slot = other;
    }
    return self;
}

}  // namespace registry_detail
