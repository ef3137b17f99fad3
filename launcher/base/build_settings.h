// Texts fixed when an executable is packed, linked in next to the attached data.
#pragma once

extern "C" const wchar_t korvel_directory_spec[];
extern "C" const wchar_t korvel_version[];
extern "C" const wchar_t korvel_file_version[];
extern "C" const wchar_t korvel_product_version[];
