# korvel-pack(1), made at build time from the packer's own --help text, so that the page says
# what the tool does and cannot fall behind it (cmake -P, run by cmake/kit.cmake):
#   cmake -DKORVEL_PACK=<korvel-pack> -DVERSION=<v> -DOUTPUT=<korvel-pack.1> -P korvel_pack_man_page.cmake
execute_process(COMMAND ${KORVEL_PACK} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "'${KORVEL_PACK} --help' failed: ${status}")
endif()
# roff: a backslash is written \e and a hyphen \- (an ASCII one, so that options can be copied);
# a line that begins with a dot or a quote would be a request, \& before it keeps it text.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUTPUT}
  ".TH KORVEL\\-PACK 1 \"\" \"korvel\\-pack ${VERSION}\" \"Korvel onefile\"\n"
  ".SH NAME\n"
  "korvel\\-pack \\- pack a Windows x86\\-64 application into one self\\-unpacking executable\n"
  ".SH DESCRIPTION\n"
  "The text of \\fBkorvel\\-pack \\-\\-help\\fR:\n"
  ".PP\n"
  ".nf\n"
  "${help}"
  ".fi\n"
  ".SH SEE ALSO\n"
  "The kit's README.md (share/doc/korvel\\-onefile/README.md): the quick start, korvel_add_onefile,\n"
  "the messages of a packed executable and cache mode.\n")
