# SPDX-License-Identifier: MIT
# The release notes (NEWS.md) as the Debian package's changelog and as the AppStream metainfo's
# <releases>. NEWS.md lists the versions newest first, each a heading "## VERSION (YYYY-MM-DD)" and a
# list of items "- text", an item's further lines indented by two spaces; other lines are prose for
# the reader of the file and are left out.
#
# orb_release_notes(NEWS MAINTAINER CHANGELOG_VAR RELEASES_VAR LATEST_VAR): sets CHANGELOG_VAR to the
# changelog in Debian's format (each entry signed by MAINTAINER, at midnight UTC of its date),
# RELEASES_VAR to the <release> elements and LATEST_VAR to the newest version.

# The English weekday and month of a date, as a changelog's signature line writes them ("Sun", "Jan").
function(orb_date_names year month day weekday_var month_var)
    # Zeller's congruence: January and February count as months 13 and 14 of the year before.
    set(m ${month})
    set(y ${year})
    if(m LESS 3)
        math(EXPR m "${m} + 12")
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR h "(${day} + (13 * (${m} + 1)) / 5 + ${y} % 100 + (${y} % 100) / 4 + (${y} / 100) / 4 + 5 * (${y} / 100)) % 7")
    set(weekdays Sat Sun Mon Tue Wed Thu Fri)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${h} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    set(${weekday_var} ${weekday} PARENT_SCOPE)
    set(${month_var} ${month_name} PARENT_SCOPE)
endfunction()

function(orb_release_notes news maintainer changelog_var releases_var latest_var)
    file(READ ${news} text)
    # Lines as list elements: a semicolon of the text would split one, so it stands as a marker
    # meanwhile.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    set(changelog "")
    set(releases "")
    set(latest "")
    set(version "")
    set(item "")
    # Appends the item being read to both outputs (a macro: it sets the function's variables).
    macro(end_item)
        if(NOT item STREQUAL "")
            string(REPLACE "&" "&amp;" xml "${item}")
            string(REPLACE "<" "&lt;" xml "${xml}")
            string(REPLACE ">" "&gt;" xml "${xml}")
            string(APPEND releases "          <li>${xml}</li>\n")
            set(item "")
        endif()
    endmacro()
    macro(end_version)
        end_item()
        if(NOT version STREQUAL "")
            string(APPEND changelog "\n -- ${maintainer}  ${signature}\n")
            string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
        endif()
    endmacro()

    foreach(line IN LISTS lines)
        string(REPLACE "<semicolon>" ";" line "${line}")
        string(REPLACE "`" "" line "${line}")
        if(line MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
            end_version()
            set(version ${CMAKE_MATCH_1})
            set(year ${CMAKE_MATCH_2})
            set(mm ${CMAKE_MATCH_3})
            set(dd ${CMAKE_MATCH_4})
            # Leading zeros would read as octal in math(): strip them.
            string(REGEX REPLACE "^0" "" month "${mm}")
            string(REGEX REPLACE "^0" "" day "${dd}")
            orb_date_names(${year} ${month} ${day} weekday month_name)
            set(signature "${weekday}, ${dd} ${month_name} ${year} 00:00:00 +0000")
            if(latest STREQUAL "")
                set(latest ${version})
            else()
                string(APPEND changelog "\n")
            endif()
            string(APPEND changelog "orb (${version}) unstable; urgency=medium\n\n")
            string(APPEND releases "    <release version=\"${version}\" date=\"${year}-${mm}-${dd}\">\n"
                                   "      <description>\n        <ul>\n")
        elseif(line MATCHES "^## ")
            message(FATAL_ERROR "${news}: a version heading is '## VERSION (YYYY-MM-DD)', not '${line}'")
        elseif(NOT version STREQUAL "" AND line MATCHES "^- (.*)$")
            end_item()
            set(item "${CMAKE_MATCH_1}")
            string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
        elseif(NOT item STREQUAL "" AND line MATCHES "^  (.*)$")
            string(APPEND item " ${CMAKE_MATCH_1}")
            string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()
    end_version()
    if(latest STREQUAL "")
        message(FATAL_ERROR "${news} names no version ('## VERSION (YYYY-MM-DD)')")
    endif()
    set(${changelog_var} "${changelog}" PARENT_SCOPE)
    set(${releases_var} "${releases}" PARENT_SCOPE)
    set(${latest_var} ${latest} PARENT_SCOPE)
endfunction()
