#pragma once
// What a technician should do when the bridge's user may not open a serial
// device: join the group that the device gives read and write to, or, where
// no such group helps (the group is root's, or it lacks read or write), give
// the device to dialout with a udev rule first.
#include <string>

namespace kestora {

struct PortOwnership {
    std::string path;   // the device itself (a link resolved), e.g. /dev/ttyUSB0
    unsigned mode = 0;  // its permission bits (st_mode & 0777)
    unsigned gid = 0;
    std::string group;  // the group's name ("" when it has none)
    std::string user;   // the bridge's user
};

std::string portAccessAdvice(const PortOwnership& p);

}  // namespace kestora
