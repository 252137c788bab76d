#include "desktop_matrix.h"

#include <fstream>
#include <sstream>

#ifndef KELVARO_KNOWN_FAULTS
#error "KELVARO_KNOWN_FAULTS must name the table of known faults"
#endif

namespace kelvaro::e2e {

const std::vector<WindowManager>& MatrixManagers() { return kelvaro::xtest::EveryWindowManager(); }

const std::vector<WindowManager>& OtherDesktops()
{
    static const std::vector<WindowManager> others = [] {
        std::vector<WindowManager> managers;
        for (const WindowManager manager : MatrixManagers())
            if (manager != WindowManager::None && manager != WindowManager::Openbox)
                managers.push_back(manager);
        return managers;
    }();
    return others;
}

const std::vector<WindowManager>& CoreDesktops()
{
    static const std::vector<WindowManager> core{WindowManager::None, WindowManager::Openbox};
    return core;
}

ManagerTraits TraitsOf(WindowManager manager)
{
    ManagerTraits traits;
    switch (manager) {
    case WindowManager::Fluxbox:
        traits.sizesByOutline = true;
        break;
    case WindowManager::Mutter:
        traits.unmapsIconic = false;
        break;
    case WindowManager::Twm:
        traits.honoursNoDecoration = false;
        break;
    case WindowManager::Weston:
        traits.pointerInput = false;
        traits.keyboardFocus = false;
        traits.takesTestPointer = false;
        traits.placesAsAsked = false;
        traits.honoursNoDecoration = false;
        traits.iconifies = false;
        traits.closesOnRequest = false;
        traits.maximisedArea = RECT{0, 32, 1280, 1024};
        break;
    case WindowManager::KwinWayland:
        traits.takesTestPointer = false;
        break;
    case WindowManager::MutterWayland:
        traits.takesTestPointer = false;
        traits.unmapsIconic = false;
        break;
    case WindowManager::Sway:
        // sway tiles X windows as i3 does, and has no iconic state.
        traits.takesTestPointer = false;
        traits.closesOnRequest = false;
        [[fallthrough]];
    case WindowManager::I3Tiled:
        traits.placesAsAsked = false;
        traits.moves = false;
        traits.sizes = false;
        [[fallthrough]];
    case WindowManager::I3Floating:
        traits.iconifies = false;
        traits.maximises = false;
        break;
    default:
        break;
    }
    return traits;
}

const std::vector<KnownFault>& KnownFaults()
{
    static const std::vector<KnownFault> table = [] {
        std::vector<KnownFault> entries;
        std::ifstream file(KELVARO_KNOWN_FAULTS);
        std::string line;
        while (std::getline(file, line)) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#')
                continue;
            // manager  case  fault  why (the rest of the line)
            std::istringstream fields(line);
            KnownFault entry;
            fields >> entry.manager >> entry.testCase >> entry.fault;
            std::getline(fields >> std::ws, entry.why);
            if (entry.why.empty())
                entry.fault.clear();
            entries.push_back(entry);
        }
        return entries;
    }();
    return table;
}

std::optional<KnownFault> KnownFaultFor(WindowManager manager, const std::string& testCase)
{
    for (const KnownFault& entry : KnownFaults())
        if (entry.manager == kelvaro::xtest::NameOf(manager) && entry.testCase == testCase)
            return entry;
    return std::nullopt;
}

} // namespace kelvaro::e2e
