#!/usr/bin/env python3
"""Writes a realistic delimited-text export for the importer's tests and benchmark.

    make-import-csv.py ROWS SEED OUTPUT

Eight columns (id, first, last, city, email, amount, date, note), Windows-1252, CR LF line ends, no header.
Fields holding a comma or a quote are quoted, with quotes doubled; names and notes carry accented letters
and the euro sign. Every character is one that Mac Roman also has, and no quoted field is followed by
anything but its separator, so that any conforming CSV reader reads the same fields. The same ROWS and
SEED always give the same bytes.
"""
import random
import sys

FIRST = ["Anna", "Björn", "Chloé", "Dmitri", "Élodie", "François", "Günther", "Hélène", "Iñaki", "Jürgen",
         "Kåre", "Léa", "Maël", "Noémie", "Øystein", "Pál", "Raphaël", "Søren", "Thérèse", "Zoë", "John",
         "Mary", "Peter", "Susan", "Michael", "Linda", "Ahmed", "Yuki", "Carlos", "Ingrid"]
LAST = ["Müller", "Dupont", "O'Brien", "García", "Nuñez", "Smith", "Å'strom", "Lefèvre", "Schäfer", "Jones",
        "Brontë", "Dvořák".replace("ř", "r"), "Ibáñez", "Rossi", "Kowalski", "Nakamura", "Ferreira", "Østby",
        "Weiß", "Laurent"]
CITY = ["Paris", "Zürich", "München", "São Paulo", "Köln", "Malmö", "Genève", "Bogotá", "Reykjavík",
        "London", "New York", "Kraków".replace("ó", "o"), "Montréal", "Tromsø", "Düsseldorf", "Córdoba",
        "Lyon", "Orléans", "Besançon", "Berlin"]
WORDS = ["order", "paid", "late", "refund", "café", "crème brûlée", "naïve", "façade", "€ 20", "rush",
         "fragile", "gift", "résumé", "smörgåsbord", "déjà vu", "piñata", "über", "coöperate", "50%", "ok"]


def field(text):
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def note(rng):
    words = rng.sample(WORDS, rng.randint(1, 6))
    text = " ".join(words)
    kind = rng.random()
    if kind < 0.25:
        text = text.replace(" ", ", ", 1)                 # a comma inside: quoted
    elif kind < 0.35:
        text = 'said "' + text + '"'                     # quotes inside: doubled
    elif kind < 0.40:
        text = ""                                        # empty
    return text


def main():
    rows, seed, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    with open(output, "w", encoding="cp1252", newline="") as out:
        for i in range(rows):
            first, last = rng.choice(FIRST), rng.choice(LAST)
            city = rng.choice(CITY)
            if rng.random() < 0.05:
                city += ", " + rng.choice(["Nord", "Süd", "Centre"])
            email = (first + "." + last).lower().encode("ascii", "ignore").decode() + "@example.com"
            amount = "%d.%02d" % (rng.randint(0, 99999), rng.randint(0, 99))
            if rng.random() < 0.1:
                amount = "€ " + amount
            date = "%04d-%02d-%02d" % (rng.randint(1950, 2025), rng.randint(1, 12), rng.randint(1, 28))
            cells = [str(i + 1), first, last, city, email, amount, date, note(rng) + " " * rng.randint(0, 30)]
            out.write(",".join(field(c) for c in cells) + "\r\n")


if __name__ == "__main__":
    main()
