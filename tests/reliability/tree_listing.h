// Listings of folder trees, to show that a campaign created or changed nothing outside the
// places it expects: every file and folder with its attributes, size and last write time.
#pragma once
#include <map>
#include <string>
#include <vector>

// Relative path -> "attributes size last-write-time".
using TreeListing = std::map<std::wstring, std::string>;

// Lists `root` recursively. Below a wine prefix's C: drive the user's shell folders
// (Desktop, Documents, ...) are left out: wine links them to the Linux home folder, which
// is no part of the prefix and which other programs change.
TreeListing list_tree(const std::wstring& root);
// "added", "removed" and "changed" lines, each path prefixed with `label`.
std::vector<std::string> listing_changes(const TreeListing& before, const TreeListing& after,
                                         const std::string& label);
