#pragma once
// The portal's arguments into and out of libdbus messages.
//
//   AppendPortalArgs(message, args)   appends each argument with its D-Bus type (o, s, i, u,
//                                     a{sv})
//   ReadPortalArgs(message)           the message's arguments of those types, in order; it
//                                     stops at the first of another type. In a dictionary,
//                                     values of other types are left out
//
// Shared by the portal client and the stand-in portal of the tests, so both speak the same
// types. Thread: any; the message is the caller's.
#include <dbus/dbus.h>

#include <vector>

#include "keys/PortalBus.h"

namespace qv {

void AppendPortalArgs(DBusMessage* message, const std::vector<PortalArg>& args);
std::vector<PortalArg> ReadPortalArgs(DBusMessage* message);

}  // namespace qv
