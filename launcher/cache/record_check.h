// The check of a cache directory against its completion record before a run reuses it.
#pragma once

// True when the directory `directory` (absolute) has a record for our payload id and one
// listing of its tree shows exactly the record's files with their sizes (and, besides them, at
// its top only the record and the lock file): no file missing, none of another size, none
// added, no link inside. With `verify`, every file is also read and the payload stream that it
// and the record make up must hash to our payload id.
bool cache_matches_record(const wchar_t* directory, bool verify);
