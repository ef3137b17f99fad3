// Build settings and an empty attached data block for test executables, which link the
// launcher's functions without a packed payload.
extern "C" const wchar_t korvel_directory_spec[] = L"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}";
extern "C" const wchar_t korvel_version[] = L"1.5.2";
extern "C" const wchar_t korvel_file_version[] = L"1.5.2-file";
extern "C" const wchar_t korvel_product_version[] = L"1.5.2-product";
extern "C" const unsigned korvel_main_kind = 0;  // a library that exports run_code
extern "C" const unsigned int korvel_cache_flags = 0;
extern "C" const unsigned korvel_failure_exit_code = 0;  // 2
extern "C" const unsigned int korvel_window_flags = 0;
extern "C" const unsigned int korvel_splash_timeout = 0;
extern "C" const unsigned int korvel_splash_delay = 0;
extern "C" const unsigned char korvel_main_command[24] = {};
extern "C" const unsigned char korvel_payload_id[16] = {};
extern "C" const unsigned char korvel_attached_data[] = {0};
extern "C" const unsigned long long korvel_attached_data_length = 0;
