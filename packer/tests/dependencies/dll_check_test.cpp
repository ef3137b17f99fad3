// What will run, checked when packing: the main library, and every DLL it needs found as the
// loader will find it in the unpacked folder, in Windows, or in a --dll-search folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/messages.h"
#include "dependencies/dll_closure.h"
#include "dependencies/main_program.h"
#include "dependencies/system_dlls.h"
#include "pe/pe_directories.h"
#include "test_dlls.h"
#include "test_images.h"

namespace {

// Runs the built korvel-pack.
ProgramRun korvel_pack(const std::vector<std::string>& arguments) {
  return run_program(KORVEL_PACK_EXECUTABLE, arguments, ProgramLimits{120, 0});
}

TestImage image_importing(std::vector<std::string> imports, std::vector<std::string> delay_imports = {}) {
  TestImage image;
  image.exports = {"helper"};
  image.imports = std::move(imports);
  image.delay_imports = std::move(delay_imports);
  return image;
}

TEST(MainProgram, RefusesWhatTheChildCannotLoadOrCallWithOneLineAndNoOutput) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestImage i386;
  i386.machine = kImageFileMachineI386;
  TestImage native_program;
  native_program.dll = false;
  native_program.subsystem = 1;
  TestImage without_entry;
  without_entry.exports = {"run", "run_codes", "_Z9run_codesv"};
  const auto exporting = [](const char* name) {
    TestImage image;
    image.exports = {name};
    return windows_image(image);
  };
  const std::string hint =
      " exports no run_code (a C++ name for it is exported: include <korvel/run_code.h>, which declares it "
      "extern \"C\")";
  const struct {
    std::string name;
    std::string content;
    std::string line;
  } cases[] = {
      {"notes.txt", "MZ, then just text\n", "main library 'notes.txt' is not a Windows DLL"},
      {"linux.dll", read_file(KORVEL_PACK_EXECUTABLE), "main library 'linux.dll' is not a Windows DLL"},
      {"old.dll", windows_image(i386), "main library 'old.dll' is a 32-bit DLL"},
      {"tool.exe", windows_image(native_program),
       "main program 'tool.exe' is an executable of the subsystem 1, neither a Windows GUI (2) nor a console "
       "(3) program"},
      {"plain.dll", windows_image(without_entry), "main library 'plain.dll' exports no run_code"},
      {"gnu.dll", exporting("_Z8run_codeiPPw"), "main library 'gnu.dll'" + hint},
      {"spaced.dll", exporting("_ZN3app8run_codeEiPPw"), "main library 'spaced.dll'" + hint},
      {"msvc.dll", exporting("?run_code@@YAHHPEAPEA_W@Z"), "main library 'msvc.dll'" + hint},
  };
  for (const auto& c : cases) {
    TestFolder input, work;
    input.write(c.name, c.content);
    const ProgramRun run = korvel_pack({"--input", input.path(), "--main", c.name, "--output",
                                        work.path("app.exe"), "--templates", template_folder()});
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.output, "korvel-pack: " + c.line + "\n");
    EXPECT_EQ(work.list(), std::vector<std::string>{}) << c.name;
  }
}

// What a user gets who defines run_code in C++ without the header: g++ exports the mangled name.
TEST(MainProgram, RunCodeDefinedWithoutTheHeaderGetsTheHint) {
  if (std::string(KORVEL_TEST_MINGW_CXX).empty() || template_folder().empty())
    GTEST_SKIP() << "no mingw compiler passed by the main build";
  TestFolder input, work;
  const std::string source = work.write(
      "main.cpp", "#include <wchar.h>\n__declspec(dllexport) int run_code(int, wchar_t**) { return 0; }\n");
  const ProgramRun compiled =
      run_program(KORVEL_TEST_MINGW_CXX, {"-shared", "-o", input.path("main.dll"), source});
  ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
  const ProgramRun run = korvel_pack({"--input", input.path(), "--main", "main.dll", "--output",
                                      work.path("app.exe"), "--templates", template_folder()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(
      run.output,
      "korvel-pack: main library 'main.dll' exports no run_code (a C++ name for it is exported: include "
      "<korvel/run_code.h>, which declares it extern \"C\")\n");
}

TEST(MainProgram, ADllThatExportsRunCodeIsAMainLibrary) {
  TestFolder input;
  input.write("app.dll", main_library_image());
  EXPECT_EQ(check_main_program(collect_source_tree(input.path(), "app.dll", {}).files.front()),
            MainProgramKind::library);
}

// A payload of main.dll, which imports helper.dll, and the files of `files`; what resolving it
// with `options` adds and refuses.
struct Resolved {
  std::vector<std::string> added;  // "name from folder"
  std::vector<std::string> problems;
};

Resolved resolve(const std::map<std::string, std::string>& files, DllOptions options = {},
                 const std::string& main = main_library_image({"helper.dll"})) {
  TestFolder input;
  input.write("main.dll", main);
  for (const auto& [name, content] : files) input.write(name, content);
  const DllClosure closure =
      resolve_dll_closure(collect_source_tree(input.path(), "main.dll", {}).files, options);
  Resolved resolved;
  for (const AddedDll& dll : closure.added)
    resolved.added.push_back(dll.file.relative_path + " from " + dll.folder);
  for (const DllProblem& problem : closure.problems)
    resolved.problems.push_back((problem.missing ? "missing: " : "unusable: ") + problem.text);
  return resolved;
}

// The line about a DLL that nothing provides, and the same as resolve() gives it.
std::string missing_line(const std::string& dll, const std::string& importer) {
  return dll + ", imported by " + importer +
         ", is neither in the application folder nor a Windows system DLL (add it, or --dll-search DIR, or "
         "--assume-system " +
         dll + ")";
}
std::string missing(const std::string& dll, const std::string& importer) {
  return "missing: " + missing_line(dll, importer);
}

TEST(DllClosure, ImportsResolveBesideTheMainLibraryOrInWindows) {
  TestImage i386 = image_importing({});
  i386.machine = kImageFileMachineI386;
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> problems;
  } cases[] = {
      {"its import missing",
       {{"helper.dll", windows_image(image_importing({"libfoo.dll"}))}},
       {missing("libfoo.dll", "helper.dll")}},
      {"the import only in a subfolder, where the loader does not look",
       {{"helper.dll", windows_image(image_importing({"libfoo.dll"}))},
        {"lib/libfoo.dll", windows_image(image_importing({}))}},
       {missing("libfoo.dll", "helper.dll")}},
      {"delay-loaded, missing, and each missing DLL named once",
       {{"helper.dll", windows_image(image_importing({"libfoo.dll"}, {"late.dll", "LIBFOO.DLL"}))}},
       {missing("libfoo.dll", "helper.dll"), missing("late.dll", "helper.dll")}},
      {"in the folder in another letter case, importing API sets and Windows DLLs",
       {{"Helper.DLL",
         windows_image(image_importing({"api-ms-win-core-synch-l1-2-0.dll",
                                        "EXT-MS-WIN-NTUSER-WINDOW-L1-1-0.dll", "USER32.dll", "winspool.drv",
                                        "main.dll", "bcryptprimitives.dll", "NTMARTA.dll"}))}},
       {}},
      {"helper.dll missing as well", {}, {missing("helper.dll", "main.dll")}},
      {"a 32-bit helper.dll",
       {{"helper.dll", windows_image(i386)}},
       {"unusable: helper.dll, imported by main.dll, is a 32-bit DLL"}},
      {"helper.dll no image",
       {{"helper.dll", "text"}},
       {"unusable: helper.dll, imported by main.dll, is not a Windows DLL"}},
  };
  for (const auto& c : cases) {
    const Resolved resolved = resolve(c.files);
    EXPECT_EQ(resolved.problems, c.problems) << c.what;
    EXPECT_EQ(resolved.added, std::vector<std::string>{}) << c.what;
  }
}

// A DLL that exports `plain` and forwards the exports of `forwarders` ({name, "dll.function"}).
std::string forwarding_dll(std::vector<std::string> plain,
                           std::vector<std::pair<std::string, std::string>> forwarders) {
  TestImage image = image_importing({});
  image.exports = std::move(plain);
  image.forwarders = std::move(forwarders);
  return windows_image(image);
}

// The loader loads the DLL that an imported export forwards to while it binds the import, so the
// closure follows those forwarders as it follows imports: by name or by ordinal, along chains,
// and only for the exports that are imported.
TEST(DllClosure, ForwardersOfImportedExportsAreFollowedAsImports) {
  TestImage by_name = main_library_image_parts();
  by_name.imported_functions["helper.dll"] = {"f", "g"};
  const std::string imports_f_and_g = windows_image(by_name);
  TestImage i386 = image_importing({});
  i386.machine = kImageFileMachineI386;
  const struct {
    const char* what;
    std::string main;
    std::map<std::string, std::string> files;
    std::vector<std::string> problems;
  } cases[] = {
      {"f forwards to a DLL that is missing",
       imports_f_and_g,
       {{"helper.dll", forwarding_dll({"g"}, {{"f", "libc.f"}})}},
       {missing("libc.dll", "helper.dll")}},
      {"only an export that is not imported forwards",
       imports_f_and_g,
       {{"helper.dll", forwarding_dll({"f", "g"}, {{"h", "libc.h"}})}},
       {}},
      {"a chain that ends in a missing DLL",
       imports_f_and_g,
       {{"helper.dll", forwarding_dll({"g"}, {{"f", "libc.f"}})},
        {"libc.dll", forwarding_dll({}, {{"f", "LIBD.f"}})}},
       {missing("LIBD.dll", "libc.dll")}},
      {"an API set and a Windows DLL",
       imports_f_and_g,
       {{"helper.dll", forwarding_dll({}, {{"f", "api-ms-win-core-synch-l1-2-0.f"}, {"g", "NTDLL.RtlG"}})}},
       {}},
      {"ordinal 1 imported, forwarding to an ordinal of a DLL whose export there forwards on",
       main_library_image({"helper.dll"}),
       {{"helper.dll", forwarding_dll({"b"}, {{"a", "libc.#3"}})},
        {"libc.dll", forwarding_dll({"x", "y"}, {{"z", "libd.f"}})}},
       {missing("libd.dll", "libc.dll")}},
      {"a forwarder cycle",
       imports_f_and_g,
       {{"helper.dll", forwarding_dll({"g"}, {{"f", "libc.f"}})},
        {"libc.dll", forwarding_dll({}, {{"f", "helper.f"}})}},
       {}},
      {"forwarded to a 32-bit DLL",
       imports_f_and_g,
       {{"helper.dll", forwarding_dll({"g"}, {{"f", "libc.f"}})}, {"libc.dll", windows_image(i386)}},
       {"unusable: libc.dll, imported by helper.dll, is a 32-bit DLL"}},
  };
  for (const auto& c : cases) {
    const Resolved resolved = resolve(c.files, {}, c.main);
    EXPECT_EQ(resolved.problems, c.problems) << c.what;
  }
  // What another importer asks later of a DLL already read is followed as well.
  TestImage second = image_importing({"helper.dll"});
  second.imported_functions["helper.dll"] = {"late"};
  TestImage main = main_library_image_parts();
  main.imports.push_back("second.dll");
  EXPECT_EQ(resolve({{"helper.dll", forwarding_dll({"helper"}, {{"late", "libe.late"}})},
                     {"second.dll", windows_image(second)}},
                    {}, windows_image(main))
                .problems,
            std::vector<std::string>{missing("libe.dll", "helper.dll")});
}

TEST(DllClosure, DllSearchFoldersAddWhatIsMissingAndTheirImportsAreFollowed) {
  TestFolder search_first, search_second;
  search_first.write("LIBFOO.dll", windows_image(image_importing({"libbar.dll", "kernel32.dll"})));
  search_first.write("unused.dll", windows_image(image_importing({"nowhere.dll"})));
  search_second.write("libfoo.dll", "found later, never taken");
  search_second.write("libbar.dll", windows_image(image_importing({"libfoo.dll", "absent.dll"})));
  DllOptions options;
  options.search_folders = {search_first.path(), search_second.path()};
  const Resolved resolved =
      resolve({{"helper.dll", windows_image(image_importing({"libfoo.dll"}))}}, options);
  EXPECT_EQ(resolved.added, (std::vector<std::string>{"LIBFOO.dll from " + search_first.path(),
                                                      "libbar.dll from " + search_second.path()}));
  EXPECT_EQ(resolved.problems, std::vector<std::string>{missing("absent.dll", "libbar.dll")});

  options.assumed_system = {"Absent.DLL"};
  EXPECT_EQ(resolve({{"helper.dll", windows_image(image_importing({"libfoo.dll"}))}}, options).problems,
            std::vector<std::string>{});

  options.search_folders.push_back(search_first.path("unused.dll"));
  try {
    resolve({}, options);
    ADD_FAILURE() << "a file taken as a --dll-search folder";
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.message, "--dll-search '" + search_first.path("unused.dll") + "' is not a folder");
  }
}

// The whole tool: every refusal a line of its own, no output; warnings instead with
// --allow-missing-dlls; a DLL taken from a --dll-search folder is reported, packed beside the main
// library, and --list shows where each import is found.
TEST(DllClosure, TheToolRefusesWarnsAndAdds) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work, search;
  input.write("main.dll", main_library_image({"libfoo.dll", "libbar.dll"}));
  search.write("libfoo.dll", windows_image(image_importing({"msvcrt.dll"})));
  const std::string executable = work.path("app.exe");
  const std::vector<std::string> pack = {"--input",     input.path(),     "--main",  "main.dll",
                                         "--output",    executable,       "--level", "1",
                                         "--templates", template_folder()};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), pack.begin(), pack.end());
    return more;
  };
  const std::string foo_missing = missing_line("libfoo.dll", "main.dll");
  const std::string bar_missing = missing_line("libbar.dll", "main.dll");

  const ProgramRun refused = korvel_pack(pack);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output, "korvel-pack: " + foo_missing + "\nkorvel-pack: " + bar_missing + "\n");
  EXPECT_EQ(work.list(), std::vector<std::string>{});

  // The lines before the summary of a pack that went on.
  const auto before_summary = [](const std::string& output) {
    return output.substr(0, output.find("korvel-pack: wrote "));
  };
  const ProgramRun warned = korvel_pack(with({"--allow-missing-dlls"}));
  EXPECT_EQ(warned.exit_code, 0) << warned.output;
  EXPECT_EQ(before_summary(warned.output),
            "korvel-pack: warning: " + foo_missing + "\nkorvel-pack: warning: " + bar_missing + "\n");

  const std::vector<std::string> adding = {"--dll-search", search.path(), "--assume-system", "libbar.dll"};
  const ProgramRun added = korvel_pack(with(adding));
  EXPECT_EQ(added.exit_code, 0) << added.output;
  EXPECT_EQ(before_summary(added.output), "korvel-pack: added libfoo.dll from " + search.path() + "\n");
  std::vector<std::string> quietly = adding;
  quietly.push_back("--quiet");
  EXPECT_EQ(korvel_pack(with(quietly)).output, "");
  const ProgramRun listed = korvel_pack({"--list", executable});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_NE(listed.output.find("  libfoo.dll\n"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.substr(listed.output.find("imports ")),
            "imports (file: DLL, where the loader finds it):\n"
            "  main.dll: KERNEL32.dll, system\n"
            "  main.dll: libfoo.dll, payload\n"
            "  main.dll: libbar.dll, missing\n"
            "  libfoo.dll: msvcrt.dll, system\n"
            "missing: neither in the payload nor one of the Windows DLLs that korvel-pack knows; a DLL that "
            "the pack took as Windows' own (--assume-system) is shown so too, as the executable does not "
            "record it\n");
}

// objdump reads the same import directories from real DLLs: the mingw runtime's and wine's.
// The DLLs that the image `bytes` imports, or the line that a pack refuses it with.
std::vector<ImportedDll> imports_or_line(const std::string& name, const std::vector<unsigned char>& bytes) {
  const auto damaged = [&](const std::string& detail) { fail_dll_damaged(name, detail); };
  return read_imported_dlls(PeView::read(bytes).or_else(damaged)).or_else(damaged);
}

TEST(ImportReader, AgreesWithObjdumpOnRealDlls) {
  if (std::string(KORVEL_TEST_OBJDUMP).empty()) GTEST_SKIP() << "no objdump";
  const std::vector<std::string> candidates = {
      "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll",
      "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll",
      "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll",
      "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/d3d9.dll",
      "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe",
  };
  int compared = 0;
  for (const std::string& path : candidates) {
    if (!std::filesystem::exists(path)) continue;
    const std::string content = read_file(path);
    const std::vector<unsigned char> bytes(content.begin(), content.end());
    std::string ours;
    for (const ImportedDll& dll : imports_or_line(path, bytes)) {
      EXPECT_FALSE(dll.delay_loaded) << path;
      ours += "\tDLL Name: " + dll.name + "\n";
    }
    const ProgramRun objdump = run_program(KORVEL_TEST_OBJDUMP, {"-p", path});
    ASSERT_EQ(objdump.exit_code, 0) << objdump.output;
    std::string theirs;
    for (size_t at = objdump.output.find("\tDLL Name: "); at != std::string::npos;
         at = objdump.output.find("\tDLL Name: ", at + 1))
      theirs += objdump.output.substr(at, objdump.output.find('\n', at) + 1 - at);
    EXPECT_EQ(ours, theirs) << path;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(ImportReader, ReadsBothDirectoriesAndRefusesNamesOutsideTheFile) {
  const std::string content = windows_image(image_importing({"a.dll", "b.dll"}, {"c.dll"}));
  std::vector<unsigned char> bytes(content.begin(), content.end());
  std::vector<std::string> names;
  for (const ImportedDll& dll : imports_or_line("x.dll", bytes))
    names.push_back(dll.name + (dll.delay_loaded ? " (delay)" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"a.dll", "b.dll", "c.dll (delay)"}));

  // The first import descriptor's Name points far beyond the section.
  const uint32_t directory =
      load_u32(bytes.data() + 0x44 + kCoffFileHeaderSize + 112 + 8 * kImageDirectoryEntryImport);
  store_u32(bytes.data() + 0x200 + (directory - 0x1000) + 12, 0x7FFF0000);
  try {
    imports_or_line("x.dll", bytes);
    ADD_FAILURE() << "a name outside the file";
  } catch (const PackFailure& failure) {
    EXPECT_EQ(
        failure.message,
        "x.dll cannot be loaded as a DLL: the DLL name of the import directory entry 1 at RVA 0x7FFF0000 (1 "
        "bytes) lies outside the headers and the sections' data");
  }
}

TEST(ImportReader, RefusesTablesWhoseNamesComeToMoreThanTheFile) {
  // Many import descriptors, all pointing at one long name: as --list would read a hostile entry.
  TestImage image;
  image.imports.assign(200, "a.dll");
  image.imports[0] = std::string(4000, 'x') + ".dll";
  const std::string content = windows_image(image);
  std::vector<unsigned char> bytes(content.begin(), content.end());
  const uint32_t directory =
      load_u32(bytes.data() + 0x44 + kCoffFileHeaderSize + 112 + 8 * kImageDirectoryEntryImport);
  unsigned char* descriptors = bytes.data() + 0x200 + (directory - 0x1000);
  for (size_t i = 1; i < image.imports.size(); ++i)
    store_u32(descriptors + 20 * i + 12, load_u32(descriptors + 12));
  try {
    imports_or_line("x.dll", bytes);
    ADD_FAILURE() << "names read past the file's size";
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.message,
              "x.dll cannot be loaded as a DLL: the DLL names of its import directories come to "
              "more than the file's " +
                  std::to_string(bytes.size()) + " bytes");
  }
  // The same image as a linker writes it, every name stored once, reads whole.
  const std::vector<unsigned char> as_written(content.begin(), content.end());
  EXPECT_EQ(imports_or_line("x.dll", as_written).size(), 200u);
}

}  // namespace
