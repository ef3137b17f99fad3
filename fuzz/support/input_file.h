// Files for the fuzz targets: korvel-pack opens what it reads by name, so each input is handed to
// it as a file, and what a target writes goes to a folder of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A path whose file holds exactly `bytes`: a memory file of this process, rewritten for each input.
const std::string& input_file(const uint8_t* bytes, size_t size);

// A new folder of this process, removed with what is in it when the process exits.
const std::string& scratch_folder();
