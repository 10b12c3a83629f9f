/*
 * Writes the parts of the target whose text is fixed at compile time, as tables of string views
 * sent line by line through PutText and EndLine. The date stamp is the one piece that comes from
 * the caller. No state is kept here, so the blocks land in the output in the order the three
 * writers are called, with the converted entries put out in between. The writers return nothing,
 * so a caller learns of no failure from them.
 */
#include "target/fixed_blocks.h"

#include "target/target_file.h"

namespace {

// Line 3 is followed by the date stamp.
constexpr std::string_view kHeaderBlock[] = {
    "#  ========================================================================",
    "## VEXA.DAT file - updated by conversion from CTY.DAT by QX7R",
    "## Date stamp of original CTY.DAT -  ",
    "#  It is responsibility for each user to keep this file up-to-date.",
    "#  ------------------------------------------------------------------------",
    "#  WARNING! Any error in this file makes program to perform quite",
    "#  unforeseeable (dont recognize multipliers,wrong points for QSO e.t.c).",
    "#  Some systems need STACKS=x,y in your CONFIG.SYS",
    "#  ------------------------------------------------------------------------",
    "#  Remember to mark comments line (character #),",
    "#  Length of each valid line MUST not exeed 80 char.If any country has some",
    "#  more prefixes, begin in the next line (see prefix UA9 as an example).",
    "#  Line begins   #   are ignored.",
    "#  First field (col.1) means number of points for QSO with this particular",
    "#  country.  Second field (col.3-7) identify common prefix (pointer) for",
    "#  this country. Last field (col.9-80) all prefixes used for the country.",
    "#  All prefixes in this field MUST be separated by   ,   (comma).",
    "#  Entries specific to VEXA contest are marked as #--------VEXA------------",
    "#  (it`s not neccesary - vy usefull for overview.)",
    "#  ------------------------------------------------------------------------",
};

// IsFixedNormalized in header_line.h lists the same nine countries and makes the conversion skip
// their prefix lines, so the two lists must change together: a country only here would get
// converted lines as well, one only there would get none. Each line repeats the points and the
// common prefix, padded so that the first "," falls in column 9: "1 K0" and four blanks, then
// ",1J/,". A list too long for 80 characters goes on in another full line.
constexpr std::string_view kFixedSection[] = {
    "#---------------VEXA--------------------",
    "1 K0    ,1J/,1X/,AA/,AB/,AC/,AD/,AE/,AF/,AG/,AH/,AI/,AJ/,",
    "1 K0    ,AK/,K/,N/,W/,AL/,KL/,NL/,WL/,KC/,",
    "1 K     ,1J,1X,AA,AB,AC,AD,AE,AF,AG,AH,AI,AJ,",
    "1 K     ,AK,K,N,W,AL,KL,NL,WL,KC,",
    "1 VE0   ,VE/,VA/,VB/,VC/,VD/,VE/,VF/,VG/,XN/,XL/,VY/,VX/,CY/,",
    "1 VE0   ,VO/,CF/,CG/,CH/,CI/,CZ/,XO/,CJ/,XJ/,XK/,XM/,CK/,3B/,3C/,",
    "1 VE    ,VE,VA,VB,VC,VD,VE,VF,VG,XN,XL,VY,VX,CY,VO,CF,",
    "1 VE    ,CG,CH,CI,CZ,XO,CJ,XJ,XK,XM,CK,3B,3C,",
    "1 JA0   ,JA/,JB/,JC/,JE/,JF/,JG/,JH/,JI/,JJ/,JK/,JL/,JM/,JN/,",
    "1 JA0   ,JO/,JP/,JQ/,JR/,JS/,7J/,7L/,7N/,7K/,7M/,8K/,8L/,8M/,8N/,8J/,",
    "1 JA    ,JA,JB,JC,JE,JF,JG,JH,JI,JJ,JK,JL,JM,JN,",
    "1 JA    ,JO,JP,JQ,JR,JS,7J,7L,7N,7K,7M,8K,8L,8M,8N,8J,",
    "1 CE0   ,CE/,XQ/,3G/,CD/,CA/,CB/,CC/,XR/,",
    "1 CE    ,CE,XQ,3G,CD,CA,CB,CC,XR,",
    "1 LU0   ,L/,LO/,LP/,LQ/,LR/,LS/,LT/,LU/,LV/,LW/,",
    "1 LU0   ,AZ/,AY/,",
    "1 LU    ,L,LO,LP,LQ,LR,LS,LT,LU,LV,LW,AZ,AY,",
    "1 PY0   ,PY/,ZZ/,PP/,PQ/,PR/,PS/,PT/,PU/,PV/,PW/,",
    "1 PY0   ,ZX/,PX/,ZV/,ZW/,ZY/,",
    "1 PY    ,PY,ZZ,PP,PQ,PR,PS,PT,PU,PV,PW,",
    "1 PY    ,ZX,PX,ZV,ZW,ZY,",
    "1 VK    ,VK,VI,AX,VH,VJ,VL,VM,VN,VZ,",
    "1 ZL0   ,ZL0,ZM0,ZL/,ZM/,",
    "1 ZL    ,ZL,ZM,",
    "1 ZS0   ,ZS0,S80,V90,S40,H50,ZR0,ZT0,ZU0,",
    "1 ZS0   ,ZS/,S8/,V9/,S4/,H5/,ZR/,ZT/,ZU/,",
    "1 ZS    ,ZS,S8,V9,S4,H5,ZR,ZT,ZU,",
    "#------------VEXA END -------------------",
};

constexpr std::string_view kTrailer[] = {
    "# =========================================================================",
    "# VEXA CONTEST LOG by QZ3TV (eof data_file)",
};

// Counted from 0, so 2 is the third line, whose text ends in blanks ready for the stamp. A line
// added above it moves this index too; an index past the table would drop the stamp silently.
constexpr std::size_t kDateLine = 2;

// The table's texts hold no line ends, so each gets its own from EndLine; a count of 0 writes
// nothing.
void WriteLines(const std::string_view* lines, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    PutText(lines[i]);
    EndLine();
  }
}

}  // namespace

void WriteHeaderBlock(std::string_view date_stamp) {
  for (std::size_t i = 0; i < std::size(kHeaderBlock); ++i) {
    PutText(kHeaderBlock[i]);
    // Comes before EndLine so that the stamp stays on the "##" line. It is passed on unchanged: an
    // empty one leaves the label alone, and a line break inside it would start a line without "#".
    if (i == kDateLine) PutText(date_stamp);
    EndLine();
  }
}

// std::size takes the count from the array itself, so lines can be added or removed without
// touching this call.
void WriteFixedSection() { WriteLines(kFixedSection, std::size(kFixedSection)); }

void WriteTrailer() { WriteLines(kTrailer, std::size(kTrailer)); }
