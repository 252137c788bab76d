#include "platform/core/language.h"

#include "platform/core/desktop.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#if !defined(KELVARO_LOCALEDIR) || !defined(KELVARO_LOCALEDIR_FROM_BINDIR)
#error "the build gives KELVARO_LOCALEDIR, the installed share/locale, and its path from the installed bin"
#endif

namespace platform {
namespace {

std::string RunningBinaryFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return {};
    const std::string binary(path, static_cast<std::size_t>(length));
    const std::size_t slash = binary.rfind('/');
    return slash == std::string::npos ? std::string() : binary.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string LocaleDirectory()
{
    const std::string folder = RunningBinaryFolder();
    if (!folder.empty()) {
        // The build's: installed, a binary's folder holds other binaries
        // (and /usr/bin has a program called locale), so only a folder counts.
        if (IsFolder(folder + "/locale"))
            return folder + "/locale";
        // Installed under whatever prefix: share/locale beside bin.
        if (const std::string installed = folder + "/" + KELVARO_LOCALEDIR_FROM_BINDIR; IsFolder(installed))
            return installed;
    }
    return KELVARO_LOCALEDIR;
}

MessageLocale::~MessageLocale() { release(); }

void MessageLocale::release()
{
    if (locale_)
        freelocale(locale_);
    locale_ = nullptr;
}

void MessageLocale::reset()
{
    release();
    pending_ = true;
}

const char* MessageLocale::translate(const char* domain, const char* english)
{
    if (pending_) {
        pending_ = false;
        // Only the messages' category: the language names the catalog, and
        // the catalogs are bound to UTF-8, so no other category matters.
        locale_ = newlocale(LC_MESSAGES_MASK, "", nullptr);
    }
    if (!locale_)
        return dgettext(domain, english);
    const locale_t previous = uselocale(locale_);
    const char* text = dgettext(domain, english);
    uselocale(previous);
    return text;
}

void UseUserLocale()
{
    if (Desktop::exists())
        Desktop::get().messageLocale().reset();
    BindTextDomain(kPlatformTextDomain);
}

void BindTextDomain(const char* domain)
{
    const std::string folder = Desktop::exists() ? Desktop::get().localeDirectory() : LocaleDirectory();
    bindtextdomain(domain, folder.c_str());
    bind_textdomain_codeset(domain, "UTF-8");
}

const char* TranslateText(const char* domain, const char* english)
{
    return Desktop::exists() ? Desktop::get().messageLocale().translate(domain, english) : dgettext(domain, english);
}

} // namespace platform
