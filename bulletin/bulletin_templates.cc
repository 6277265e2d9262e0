#include "bulletin/bulletin_templates.h"

#include <string_view>

#include "bulletin/sgr.h"

namespace korvant {
namespace {

// n box-drawing horizontals (0xC4) in a row.
std::string bar(std::size_t n) { return std::string(n, '\xC4'); }

// The ANSI header is the master copy; the ASCII header is the same text with
// every colour sequence taken out. "Catagory", "Folowing", "Circlulation" and
// "HUMMOR" are the bulletins' own spellings, exactly as callers know them:
// do not correct them.
HeaderLines make_ansi_header() {
  return HeaderLines{
      "\n\x1B[1;34m \xDA" + bar(75) + "\xBF\n",
      " \xB3\x1B[31m         Listing of GT Network International Echomail "
      "Conferences          \x1B[34m\xB3\n",
      "\x1B[34m \xC0" + bar(75) + "\xD9\n\n",
      "\x1B[37m  Echolist Legend:\n\n",
      "\x1B[33m     Echo Status Changes Are Noted In The STATUS Column With "
      "These Codes:\n\n",
      "\x1B[36m   RE# = \x1B[37mReNumbered  \x1B[36mDRP = \x1B[37mDrop/Inact "
      "\x1B[36mNEW = New echo    \x1B[36mSPR = \x1B[37mNew Sponsor\n",
      "\x1B[36m   RET = \x1B[37mRetired     \x1B[36mPND = \x1B[37mPending    "
      "\x1B[36mNE# = New number  \x1B[36mNAM = \x1B[37mNew Name\n",
      "\x1B[36m   REV = \x1B[37mRevived     \x1B[36mDWN = \x1B[37mTemp Down  "
      "\x1B[36mBRD = New Bridge  \x1B[36mCAT = \x1B[37mNew Category\n\n",
      "\x1B[33m     The Echo Catagory Are Noted In The CAT Column With These "
      "Codes:\n\n",
      "\x1B[36m ANS \x1B[37mANSI/GRAPHICS         \x1B[36mGTS \x1B[37mGT "
      "SUPPORT         \x1B[36mPGM \x1B[37mPROGRAMMING\n",
      "\x1B[36m BUS \x1B[37mBUSINESS/JOBS/4SALE   \x1B[36mGTU \x1B[37mGT "
      "UTILITIES       \x1B[36mPHI \x1B[37mPHILOSOPHY\n",
      "\x1B[36m CHT \x1B[37mCHAT/CONVERSATION     \x1B[36mHOB "
      "\x1B[37mHOBBIES            \x1B[36mPOL \x1B[37mCURRENT "
      "EVENTS/POLITICS\n",
      "\x1B[36m CIN \x1B[37mCATHOLIC INFONET      \x1B[36mHOM "
      "\x1B[37mHOME               \x1B[36mSCI \x1B[37mSCIENCE/TECHNOLOGY\n",
      "\x1B[36m CRS \x1B[37mCHRISTIAN SERIES      \x1B[36mHTH "
      "\x1B[37mHEALTH/MEDICINE    \x1B[36mSFF \x1B[37mSCIENCE "
      "FICTION/FANTASY\n",
      " \x1B[36mEDU \x1B[37mEDUCATION             \x1B[36mHUM "
      "\x1B[37mHUMMOR             \x1B[36mSOC \x1B[37mSOCIAL CLUB/NIGHT "
      "LIFE\n",
      " \x1B[36mFAM \x1B[37mFAMILY/SOCIAL         \x1B[36mHWS \x1B[37mHARDWARE "
      "SUPPORT   \x1B[36mSPT \x1B[37mSPORTS\n",
      " \x1B[36mFAO \x1B[37mFOR ADULTS ONLY!      \x1B[36mKES "
      "\x1B[37mKESHERNET JEWISH   \x1B[36mSUP \x1B[37mPERSONAL SUPPORT\n",
      " \x1B[36mGAM \x1B[37mGAMES                 \x1B[36mLFE "
      "\x1B[37mLAW/FIRE/DISASTER  \x1B[36mSWS \x1B[37mSOFTWARE SUPPORT\n",
      " \x1B[36mGEN \x1B[37mGENEALOGY             \x1B[36mLIF \x1B[37mLIFE AND "
      "LEISURE   \x1B[36mTRN \x1B[37mAUTO/TRUCK/PLANE/BIKE\n",
      " \x1B[36mGTB \x1B[37mGT BETA TESTS         \x1B[36mMIL "
      "\x1B[37mMILITARY           \x1B[36mTRV \x1B[37mTRAVEL\n",
      " \x1B[36mGTN \x1B[37mGT NETWORK            \x1B[36mNEW \x1B[37mNEW "
      "UNCLASSIFIED   \x1B[36mUSE \x1B[37mSOFTWARE USERS SUPPORT\n",
      " \x1B[36mGTR \x1B[37mGT REGIONAL           \x1B[36mORE \x1B[37mOTHER "
      "RELIGIONS    \x1B[36mXAN \x1B[37mCHRISTIAN RELIGION\n",
      "                           \x1B[36mRAD \x1B[37mRADIO/ELECTRONICS\n\n",
      "\x1B[33m   Special Requirements Are Listed Folowing The ECHO ID With "
      "These Codes:\n\n",
      "        \x1B[36ma = \x1B[37mAdult     \x1B[36mg = \x1B[37mSysop        "
      "\x1B[36mc = \x1B[37mControlled Circlulation\n",
      "        \x1B[36mR = \x1B[37mRetired   \x1B[36mf = \x1B[37mFiles        "
      "\x1B[36m* = \x1B[37mOfficial Network Conference\n",
      "        \x1B[36mp = \x1B[37mPrivate   \x1B[36me = \x1B[37mEncrypted    "
      "\x1B[36ms = \x1B[37mSpecial Restrictions\n\n",
      "\x1B[33m Echo #  Echo Conference Name/Subject      Sponsor      Net/Nod "
      " "
      "Status   CAT\n",
      "\x1B[34m" + bar(8) + " " + bar(28) + " " + bar(17) + " " + bar(7) + " " +
          bar(9) + " " + bar(3) + "\n",
  };
}

// Removes every "ESC [ ... m" sequence from `line`.
std::string strip_color(const std::string& line) {
  std::string plain;
  plain.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1B') {
      i = line.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    plain += line[i];
  }
  return plain;
}

HeaderLines make_ascii_header() {
  HeaderLines plain;
  const HeaderLines& colored = ansi_header_lines();
  for (std::size_t k = 0; k < kHeaderLineCount; ++k) {
    plain[k] = strip_color(colored[k]);
  }
  return plain;
}

constexpr std::size_t kClosingRuleWidth = 79;

}  // namespace

const HeaderLines& ansi_header_lines() {
  static const HeaderLines lines = make_ansi_header();
  return lines;
}

const HeaderLines& ascii_header_lines() {
  static const HeaderLines lines = make_ascii_header();
  return lines;
}

void write_bulletin_header(BulletinPair& pair) {
  if (pair.has_ascii()) {
    for (const std::string& line : ascii_header_lines()) pair.write_ascii(line);
  }
  if (pair.has_ansi()) {
    for (const std::string& line : ansi_header_lines()) pair.write_ansi(line);
  }
}

void write_closing_rule(BulletinPair& pair) {
  static const std::string ascii = "\n" + bar(kClosingRuleWidth) + "\n";
  static const std::string ansi = "\n" + std::string(sgr::kBrightBlue) +
                                  bar(kClosingRuleWidth) +
                                  std::string(sgr::kReset) + "\n";
  pair.write_ascii(ascii);
  pair.write_ansi(ansi);
}

}  // namespace korvant
