/*
 * Builds advice, in Serbian, for a serial device the user cannot open: join its group when that
 * grants read and write, else add a udev rule.
 */
#include "base/port_access.h"

#include <cstdio>

namespace kestora {
namespace {

std::string octal(unsigned mode) {
    char text[8];
    // Keeps the low twelve bits; e.g. mode 0100660 prints "0660".
    std::snprintf(text, sizeof text, "%04o", mode & 07777u);
    return text;
}

// The device's kernel name as udev matches it: /dev/ttyUSB0 -> ttyUSB0.
std::string kernelName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string portAccessAdvice(const PortOwnership& p) {
    const std::string join = "sudo usermod -aG ";
    // Needs group read (040) and write (020); a root group (gid 0) or an unnamed group takes the
    // udev-rule advice.
    const bool groupReadsAndWrites = (p.mode & 060u) == 060u;
    if (groupReadsAndWrites && p.gid != 0 && !p.group.empty())
        return "port pripada grupi " + p.group + "; dodajte korisnika u nju komandom: " + join + p.group + " " + p.user +
               " (pa se ponovo prijavite)";
    // An unnamed group is shown by its number.
    const std::string owner = p.group.empty() ? std::to_string(p.gid) : p.group;
    return "nijedna grupa ne daje pravo citanja i pisanja (grupa " + owner + ", prava " + octal(p.mode) +
           "); dodajte pravilo u /etc/udev/rules.d/99-kestora.rules: KERNEL==\"" + kernelName(p.path) +
           "\", GROUP=\"dialout\", MODE=\"0660\", pa: sudo udevadm control --reload && sudo udevadm trigger; i korisnika u "
           "grupu dialout: " +
           join + "dialout " + p.user + " (pa se ponovo prijavite)";
}

}  // namespace kestora
