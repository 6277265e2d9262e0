#!/usr/bin/env python3
"""Writes examples/ECHOLIST.BBS, the bundled sample echolist (CP437, CR LF)."""
import pathlib

RULE = b"\xc4" * 79


def entry(echo_id, code, name, sponsor, node, status, cat):
    line = (echo_id.ljust(7) + code + " " + name.ljust(28) + " " +
            sponsor.ljust(17) + " " + node.ljust(7) + " " + status.ljust(9) +
            " " + cat)
    assert len(line) <= 80, line
    return line.encode("cp437")


lines = [
    b"                 GT NETWORK INTERNATIONAL ECHOMAIL CONFERENCES",
    b"                       Official Echolist - December 2026",
    b"",
    b" Sysops: carry only the conferences your board is cleared for.",
    b" Send changes to the echolist coordinator at 001/001.",
    b"",
    entry("E##/###", "x", "Echo Conference Name/Subject", "Sponsor",
          "Net/Nod", "Status", "CAT"),
    RULE,
    b"  International Conferences",
    RULE,
    entry("E01/001", "*", "GT NETWORK ANNOUNCEMENTS", "Ada Kowalski",
          "001/001", "", "GTN"),
    entry("E01/002", "*", "GT SYSOPS ONLY", "Ada Kowalski", "001/001",
          "", "GTS"),
    entry("E01/003", "g", "GT BETA TESTING", "Brian O'Malley", "004/012",
          "", "GTB"),
    entry("E02/010", " ", "ANSI ART AND GRAPHICS", "Chiara Bellini",
          "012/004", "NEW", "ANS"),
    entry("E02/011", " ", "PROGRAMMERS CORNER", "Dmitri Volkov", "021/007",
          "SPR", "PGM"),
    entry("E02/012", "a", "ADULT CONVERSATION", "Erin MacLeod", "033/002",
          "", "FAO"),
    entry("E02/013", "R", "OS/2 USERS", "Frank Nguyen", "040/001", "RET",
          "USE"),
    entry("E02/014", " ", "HAM RADIO AND ELECTRONICS", "Greta Lindqvist",
          "045/010", "", "RAD"),
    entry("E02/015", "c", "CATHOLIC INFONET", "Hugo Santos", "050/003",
          "", "CIN"),
    entry("E03/020", "p", "GENEALOGY RESEARCH", "Ines Moreau", "061/001",
          "PND", "GEN"),
    entry("E03/021", "s", "SCIENCE FICTION & FANTASY", "Jonas Berg",
          "072/005", "NAM", "SFF"),
    entry("E03/022", "e", "ENCRYPTED SYSOP LINK", "Kenji Watanabe",
          "080/002", "", "GTS"),
    entry("E03/023", "f", "SHAREWARE FILE ECHO", "Lena Fischer", "091/004",
          "CAT", "SWS"),
    RULE,
    b"  Regional Conferences",
    RULE,
    entry("E10/100", " ", "NORTHEAST REGIONAL CHAT", "Maya Cohen",
          "100/001", "", "GTR"),
    entry("E10/101", " ", "GULF COAST WEATHER WATCH", "Nils Andersen",
          "110/003", "DWN", "LFE"),
    entry("FA/0001", "f", "GT UTILITIES FILE AREA", "Omar Haddad",
          "120/001", "", "GTU"),
    entry("FA/0002", "f", "GAMES FILE AREA", "Priya Raman", "130/002",
          "NE#", "GAM"),
    RULE,
    b"",
    b" End of echolist. Status codes are explained in the legend above.",
]

data = b"\r\n".join(lines) + b"\r\n\x1a"
pathlib.Path(__file__).with_name("ECHOLIST.BBS").write_bytes(data)
