/*
 * Finds and adds '/' separators: ChildPath joins "a" and "b" as "a/b", "a/" and "b" as "a/b", and
 * "" and "b" as "b".
 */
#include "platform/system/path_separators.h"

size_t LastPathSeparator(std::string_view Path) {
    return Path.find_last_of('/');
}

bool EndsWithPathSeparator(std::string_view Path) {
    return !Path.empty() && IsPathSeparator(Path.back());
}

std::string ChildPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty()) return Name;
    return EndsWithPathSeparator(Folder) ? Folder + Name : Folder + '/' + Name;
}
