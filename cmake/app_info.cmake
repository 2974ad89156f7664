# The forms the release's version and date are written in, from project() and the list beside
# it in CMakeLists.txt; and app_info.sh in the build folder, which the tools read them from.

# The version as the program's texts and every package's name and version write it: the minor
# number in two digits, 2.5 is "2.05"; then the patch and tweak numbers, as far as they are not
# zero, 2.5.3.0 is "2.05.3" and 2.5.0.1 "2.05.0.1". So 1.0.0.0 stays "1.00", and no two releases
# share a text: Debian, too, orders "1.00" before "1.00.3" and that before "1.01".
string(LENGTH "${PROJECT_VERSION_MINOR}" kjp_minor_digits)
if(kjp_minor_digits EQUAL 1)
  set(KJP_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
  set(KJP_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()
if(PROJECT_VERSION_TWEAK GREATER 0)
  string(APPEND KJP_VERSION_TEXT ".${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
elseif(PROJECT_VERSION_PATCH GREATER 0)
  string(APPEND KJP_VERSION_TEXT ".${PROJECT_VERSION_PATCH}")
endif()

# The mutex's name as a string literal writes it, in C and in the CPack configuration alike:
# its backslash doubled.
string(REPLACE "\\" "\\\\" KJP_RUNNING_MUTEX_LITERAL "${KJP_RUNNING_MUTEX}")

# The release date as a Debian changelog writes it ("Fri, 18 Dec 2026") and a manual page
# ("December 2026"); the day of the week by Sakamoto's method.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" kjp_date "${KJP_RELEASE_DATE}")
if(NOT kjp_date)
  message(FATAL_ERROR "KJP_RELEASE_DATE is not YYYY-MM-DD: ${KJP_RELEASE_DATE}")
endif()
set(kjp_day_text ${CMAKE_MATCH_3})
math(EXPR kjp_year "${CMAKE_MATCH_1}")
math(EXPR kjp_month "${CMAKE_MATCH_2}")
math(EXPR kjp_day "${CMAKE_MATCH_3}")
set(kjp_month_names January February March April May June July August September October November
                    December)
set(kjp_month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR kjp_index "${kjp_month} - 1")
list(GET kjp_month_names ${kjp_index} kjp_month_name)
list(GET kjp_month_offsets ${kjp_index} kjp_offset)
set(kjp_y ${kjp_year})
if(kjp_month LESS 3)
  math(EXPR kjp_y "${kjp_y} - 1")
endif()
math(EXPR kjp_weekday "(${kjp_y} + ${kjp_y} / 4 - ${kjp_y} / 100 + ${kjp_y} / 400 + ${kjp_offset} + ${kjp_day}) % 7")
set(kjp_weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET kjp_weekday_names ${kjp_weekday} kjp_weekday_name)
string(SUBSTRING "${kjp_month_name}" 0 3 kjp_month_short)
set(KJP_RELEASE_DATE_CHANGELOG
    "${kjp_weekday_name}, ${kjp_day_text} ${kjp_month_short} ${kjp_year} 00:00:00 +0000")
set(KJP_RELEASE_MONTH "${kjp_month_name} ${kjp_year}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/app_info.sh.in app_info.sh @ONLY)
