#!/usr/bin/env python3
"""Adds a few rival players with scores and star totals to a game server database (SQLite, as the
server wrote it, the server stopped), so that the browser test finds filled world rankings. Leaves
the file in rollback-journal mode with everything in the main file.

    tools/web/seed-rankings.py DB
"""

import sqlite3
import sys

# (machine, nickname, country, best score, star total)
RIVALS = [
    ("seed-rival-1", "Nova", 16, 1840, 27),
    ("seed-rival-2", "Kite", 3, 1310, 30),
    ("seed-rival-3", "Orbit", 12, 960, 18),
    ("seed-rival-4", "Vela", 7, 720, 12),
    ("seed-rival-5", "Juno", 25, 455, 9),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    db = sys.argv[1]
    con = sqlite3.connect(db)
    if con.execute("PRAGMA application_id").fetchone()[0] == 0:
        sys.exit(f"{db} is not a game server database")
    seq = con.execute(
        "SELECT COALESCE(MAX(s), 0) FROM (SELECT MAX(seq) AS s FROM bests UNION ALL "
        "SELECT MAX(seq) FROM runs UNION ALL SELECT MAX(seq) FROM racing_totals)"
    ).fetchone()[0]

    def best(machine, kind, value):
        nonlocal seq
        seq += 1
        pid = con.execute("SELECT id FROM players WHERE machine = ?", (machine,)).fetchone()[0]
        con.execute("INSERT OR REPLACE INTO bests (rank_type, player_id, value, seq) VALUES (?, ?, ?, ?)",
                    (kind, pid, float(value), seq))

    with con:
        for machine, nick, country, score, stars in RIVALS:
            con.execute("INSERT OR IGNORE INTO players (machine, nickname, country) VALUES (?, ?, ?)",
                        (machine, nick, country))
            best(machine, 1, score)
            best(machine, 2, stars)
    con.execute("PRAGMA journal_mode = DELETE")
    con.close()


if __name__ == "__main__":
    main()
