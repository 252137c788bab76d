#include "platform/session/session_properties.h"

#include <climits>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// The running binary by its absolute path: the session restarts it from
// wherever it likes.
std::string ExecutablePath()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

std::string UserName()
{
    const uid_t uid = getuid();
    if (const passwd* entry = getpwuid(uid); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    return std::to_string(uid);
}

std::string WorkingDirectory()
{
    std::string path(PATH_MAX, '\0');
    if (getcwd(path.data(), path.size()) == nullptr)
        return {};
    path.resize(path.find('\0'));
    return path;
}

} // namespace

std::vector<SessionProperty> ProcessSessionProperties()
{
    const std::string binary = ExecutablePath();
    std::vector<SessionProperty> properties{
        {SmProgram, SmARRAY8, {binary}},
        {SmUserID, SmARRAY8, {UserName()}},
        {SmRestartCommand, SmLISTofARRAY8, {binary}},
        {SmCloneCommand, SmLISTofARRAY8, {binary}},
        {SmRestartStyleHint, SmCARD8, {std::string(1, static_cast<char>(SmRestartIfRunning))}},
        {SmProcessID, SmARRAY8, {std::to_string(getpid())}},
    };
    // A directory that has gone since the start has no name to give.
    if (std::string directory = WorkingDirectory(); !directory.empty())
        properties.push_back({SmCurrentDirectory, SmARRAY8, {std::move(directory)}});
    return properties;
}

SmPropertyList::SmPropertyList(std::vector<SessionProperty>& properties)
{
    values_.reserve(properties.size());
    props_.reserve(properties.size());
    for (SessionProperty& property : properties) {
        std::vector<SmPropValue>& values = values_.emplace_back();
        for (std::string& value : property.values)
            values.push_back(SmPropValue{static_cast<int>(value.size()), value.data()});
        props_.push_back(SmProp{property.name.data(), property.type.data(), static_cast<int>(values.size()),
                                values.data()});
    }
    for (SmProp& prop : props_)
        pointers_.push_back(&prop);
}

} // namespace platform
