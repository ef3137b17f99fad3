// Texts fixed when an executable is packed, linked in next to the attached data.
#pragma once

extern "C" const wchar_t korvel_directory_spec[];
extern "C" const wchar_t korvel_version[];
extern "C" const wchar_t korvel_file_version[];
extern "C" const wchar_t korvel_product_version[];
// KORVEL_CACHE_* bits of contract/section_layout.h: 0 unpacks into a fresh folder per run.
extern "C" const unsigned int korvel_cache_flags;
// The payload stream's id (contract/payload_digest.h), which names the cache directory.
extern "C" const unsigned char korvel_payload_id[];
