// The vessel operations on attachment points: creating them, reading them, attaching and
// detaching children.
#include <cstring>
#include <memory>
#include <string>

#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using host::World;
using namespace host::vessel_entry;

// Creates a vessel's attachment points, looks them up, and attaches or detaches children through
// the world. Each point is a record owned by the vessel, and its address serves as its handle.
// Points to parents and to children share one list and are told apart by toparent, so count and
// index lookups see only the side asked for. A point's peer is the point it is joined to.
// Attaching needs both points free, and World::Attach then checks their sides and cycles.
ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                          const char* id, bool loose) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  auto a = std::make_unique<host::AttachmentRecord>();
  a->owner = v;
  a->toparent = toparent;
  a->pos = pos;
  a->dir = dir;
  a->rot = rot;
  // The id keeps at most its first 8 characters, since strnlen stops there: "DOCKPORT1" is stored
  // as "DOCKPORT". A null id becomes empty.
  a->id = id ? std::string(id, strnlen(id, 8)) : "";
  a->loose = loose;
  v->config.attachments.push_back(std::move(a));
  return v->config.attachments.back().get();
}
DWORD VESSEL::AttachmentCount(bool toparent) const {
  Vessel* v = Rec(vessel_);
  if (!v) return 0;
  DWORD n = 0;
  for (const auto& a : v->config.attachments) n += a->toparent == toparent;
  return n;
}
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  for (const auto& a : v->config.attachments)
    if (a->toparent == toparent && i-- == 0) return a.get();
  return nullptr;
}
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE h) const {
  Vessel* v = Rec(vessel_);
  host::AttachmentRecord* a = v ? Owned(v->config.attachments, h) : nullptr;
  return a ? a->id.c_str() : "";
}
void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE h, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
  Vessel* v = Rec(vessel_);
  host::AttachmentRecord* a = v ? Owned(v->config.attachments, h) : nullptr;
  if (!a) {
    // An unknown handle zeroes all three outputs before the report, so the caller never reads
    // stale vectors.
    pos = dir = rot = {0, 0, 0};
    return Bad(v, "GetAttachmentParams", "not an attachment point of this vessel");
  }
  pos = a->pos;
  dir = a->dir;
  rot = a->rot;
}
OBJHANDLE VESSEL::GetAttachmentStatus(ATTACHMENTHANDLE h) const {
  Vessel* v = Rec(vessel_);
  host::AttachmentRecord* a = v ? Owned(v->config.attachments, h) : nullptr;
  if (!a || !a->peer) return nullptr;
  // The status is the handle of the vessel that owns the peer point, or null while the point is
  // free.
  return World::Current()->Handle(*a->peer->owner);
}
bool VESSEL::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) const {
  Vessel* v = Rec(vessel_);
  Vessel* c = Rec(child);
  // A child handle the world does not know leaves cp null, so it fails with the same report as a
  // point of another vessel.
  host::AttachmentRecord* pp = v ? Owned(v->config.attachments, attachment) : nullptr;
  host::AttachmentRecord* cp = c ? Owned(c->config.attachments, child_attachment) : nullptr;
  if (!pp || !cp) {
    Bad(v, "AttachChild", "unknown child or attachment point");
    return false;
  }
  if (pp->peer || cp->peer) {
    Bad(v, "AttachChild", "a point is already in use");
    return false;
  }
  if (!World::Current()->Attach(*v, *pp, *c, *cp)) {
    Bad(v, "AttachChild", "points of the wrong side, or a cycle");
    return false;
  }
  return true;
}
bool VESSEL::DetachChild(ATTACHMENTHANDLE attachment, double vel) const {
  Vessel* v = Rec(vessel_);
  host::AttachmentRecord* pp = v ? Owned(v->config.attachments, attachment) : nullptr;
  if (!pp) {
    Bad(v, "DetachChild", "not an attachment point of this vessel");
    return false;
  }
  return World::Current()->Detach(*v, *pp, vel);
}
