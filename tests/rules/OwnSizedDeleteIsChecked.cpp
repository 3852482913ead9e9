// A delete through the wrong type in our own code: the sanitizer tree must still report it, as the
// exception it makes for the web engine library's deletes reaches nothing else.
#include <cstdio>
#include <new>

namespace {

struct Part
{
    long fields[3];
};

struct Whole : Part
{
    long more[8];
};

} // namespace

int main()
{
    Part* volatile part = new Whole{};
    ::operator delete(part, sizeof(Part));
    std::puts("The mismatched delete went unreported");
    return 1;
}
