// Laying out the resource directory tree, its data entries and the data.
#include "resources/resource_section.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "pe/pe_format.h"

namespace {

// IMAGE_RESOURCE_DIRECTORY: Characteristics, TimeDateStamp, MajorVersion, MinorVersion,
// NumberOfNamedEntries, NumberOfIdEntries; then one IMAGE_RESOURCE_DIRECTORY_ENTRY
// {Name or ID, OffsetToData} per entry.
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kDirectoryEntrySize = 8;
// IMAGE_RESOURCE_DATA_ENTRY: OffsetToData (an RVA), Size, CodePage, Reserved.
constexpr size_t kDataEntrySize = 16;
constexpr uint32_t kSubdirectoryFlag = 0x80000000;
constexpr size_t kDataAlignment = 8;

size_t directory_size(size_t entries) { return kDirectoryHeaderSize + entries * kDirectoryEntrySize; }

void put_directory_header(std::vector<unsigned char>& bytes, size_t at, size_t id_entries) {
  store_u16(bytes.data() + at + 14, static_cast<uint16_t>(id_entries));
}

void put_entry(std::vector<unsigned char>& bytes, size_t directory, size_t index, uint32_t id,
               uint32_t target) {
  const size_t at = directory + kDirectoryHeaderSize + index * kDirectoryEntrySize;
  store_u32(bytes.data() + at, id);
  store_u32(bytes.data() + at + 4, target);
}

}  // namespace

std::vector<unsigned char> build_resource_section(std::vector<Resource> resources, uint32_t section_rva) {
  std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    return std::tie(a.type, a.id, a.language) < std::tie(b.type, b.id, b.language);
  });
  // type -> id -> indices into `resources`, all in ascending order.
  std::map<uint16_t, std::map<uint16_t, std::vector<size_t>>> tree;
  for (size_t i = 0; i < resources.size(); ++i) tree[resources[i].type][resources[i].id].push_back(i);

  // Sizes and offsets, in the order the parts are written.
  size_t tables_size = directory_size(tree.size());
  for (const auto& [type, names] : tree) {
    tables_size += directory_size(names.size());
    for (const auto& [id, languages] : names) tables_size += directory_size(languages.size());
  }
  const size_t data_entries_at = tables_size;
  std::vector<size_t> data_at(resources.size());
  size_t end = data_entries_at + resources.size() * kDataEntrySize;
  for (size_t i = 0; i < resources.size(); ++i) {
    end = align_up(end, kDataAlignment);
    data_at[i] = end;
    end += resources[i].data.size();
  }
  std::vector<unsigned char> bytes(align_up(end, kDataAlignment), 0);

  // Directory tables in pre-order; leaves numbered in the same order.
  size_t next_table = 0;
  size_t next_leaf = 0;
  const size_t root = next_table;
  next_table += directory_size(tree.size());
  put_directory_header(bytes, root, tree.size());
  size_t type_index = 0;
  for (const auto& [type, names] : tree) {
    const size_t names_table = next_table;
    next_table += directory_size(names.size());
    put_entry(bytes, root, type_index++, type, kSubdirectoryFlag | static_cast<uint32_t>(names_table));
    put_directory_header(bytes, names_table, names.size());
    size_t name_index = 0;
    for (const auto& [id, languages] : names) {
      const size_t languages_table = next_table;
      next_table += directory_size(languages.size());
      put_entry(bytes, names_table, name_index++, id,
                kSubdirectoryFlag | static_cast<uint32_t>(languages_table));
      put_directory_header(bytes, languages_table, languages.size());
      for (size_t l = 0; l < languages.size(); ++l) {
        const size_t resource = languages[l];
        const size_t entry = data_entries_at + next_leaf++ * kDataEntrySize;
        put_entry(bytes, languages_table, l, resources[resource].language, static_cast<uint32_t>(entry));
        store_u32(bytes.data() + entry, section_rva + static_cast<uint32_t>(data_at[resource]));
        store_u32(bytes.data() + entry + 4, static_cast<uint32_t>(resources[resource].data.size()));
        std::copy(resources[resource].data.begin(), resources[resource].data.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(data_at[resource]));
      }
    }
  }
  return bytes;
}

namespace {

// The target of the first entry of the table at `table`: another table (subdirectory) or a data
// entry. Nothing when the table is empty.
bool first_entry(const std::vector<unsigned char>& directory, size_t table, bool want_table,
                 std::optional<size_t>* target, std::string* problem) {
  if (table > directory.size() || directory.size() - table < kDirectoryHeaderSize) {
    *problem = "a table lies outside the section";
    return false;
  }
  const size_t entries =
      size_t{load_u16(directory.data() + table + 12)} + load_u16(directory.data() + table + 14);
  if (entries == 0) {
    target->reset();
    return true;
  }
  if (directory.size() - table < directory_size(1)) {
    *problem = "a table's entries lie outside the section";
    return false;
  }
  const uint32_t offset = load_u32(directory.data() + table + kDirectoryHeaderSize + 4);
  if (((offset & kSubdirectoryFlag) != 0) != want_table) {
    *problem = want_table ? "a table names data where a table belongs" : "a table nests too deep";
    return false;
  }
  *target = offset & ~kSubdirectoryFlag;
  return true;
}

bool find_resource_data(const std::vector<unsigned char>& directory, uint32_t directory_rva, uint16_t type,
                        std::optional<std::vector<unsigned char>>* found, std::string* problem) {
  found->reset();
  if (directory.size() < kDirectoryHeaderSize) {
    *problem = "the root table lies outside the section";
    return false;
  }
  // The root table: the type's entry, among the id entries after the named ones.
  const size_t named = load_u16(directory.data() + 12), ids = load_u16(directory.data() + 14);
  if (directory.size() < directory_size(named + ids)) {
    *problem = "the root table's entries lie outside the section";
    return false;
  }
  std::optional<size_t> names_table;
  for (size_t i = named; i < named + ids && !names_table; ++i) {
    const unsigned char* entry = directory.data() + kDirectoryHeaderSize + i * kDirectoryEntrySize;
    if (load_u32(entry) != type) continue;
    if ((load_u32(entry + 4) & kSubdirectoryFlag) == 0) {
      *problem = "a type names data where a table belongs";
      return false;
    }
    names_table = load_u32(entry + 4) & ~kSubdirectoryFlag;
  }
  if (!names_table) return true;
  std::optional<size_t> languages_table, data_entry;
  if (!first_entry(directory, *names_table, true, &languages_table, problem)) return false;
  if (!languages_table) return true;
  if (!first_entry(directory, *languages_table, false, &data_entry, problem)) return false;
  if (!data_entry) return true;
  if (*data_entry > directory.size() || directory.size() - *data_entry < kDataEntrySize) {
    *problem = "a data entry lies outside the section";
    return false;
  }
  const uint32_t data_rva = load_u32(directory.data() + *data_entry);
  const uint32_t size = load_u32(directory.data() + *data_entry + 4);
  if (data_rva < directory_rva || data_rva - directory_rva > directory.size() ||
      directory.size() - (data_rva - directory_rva) < size) {
    *problem = "a resource's data lies outside the section";
    return false;
  }
  const auto start = directory.begin() + static_cast<std::ptrdiff_t>(data_rva - directory_rva);
  found->emplace(start, start + size);
  return true;
}

}  // namespace

ReadResult<std::optional<std::vector<unsigned char>>> find_first_resource(
    const std::vector<unsigned char>& directory, uint32_t directory_rva, uint16_t type) {
  std::optional<std::vector<unsigned char>> found;
  std::string problem;
  if (!find_resource_data(directory, directory_rva, type, &found, &problem)) return ReadProblem{problem};
  return found;
}
