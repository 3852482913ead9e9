#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

// A case's name as a test's name may spell it: letters and digits, the rest as underscores.
inline std::string testNameOf(std::string_view name)
{
    std::string spelled(name);
    for (char& c : spelled)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return spelled;
}

} // namespace testsupport
