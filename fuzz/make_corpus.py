#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are committed; run this again only after changing it."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = bytes(range(1, 13))  # twelve bytes that are never interpreted


def number(value):
    return struct.pack("<Id", 0, value)


def text(value):
    data = value.encode("latin-1")
    return struct.pack("<II", 1, len(data)) + data


def stream(*entries):
    return HEADER + b"".join(entries)


def gold_blob(gold):
    return stream(number(3.0), number(gold), text("party"))


def character_blob(stats, level, exp, class_name):
    return stream(text("hero"), text("stats"), *[number(s) for s in stats],
                  text("info"), number(level), number(7.0), number(exp), text(class_name))


def storage_blob(slots):
    return stream(*[number(s) for s in slots])


def hexed(blob, lower=False):
    h = blob.hex().upper()
    return h.lower() if lower else h


def save(eol=b"\n", final_eol=True, characters=2):
    lines = [b"; written by the seed script", b"[Game Data]",
             b'0="' + hexed(gold_blob(500.0)).encode() + b'"', b"[Characters]"]
    for i in range(characters):
        blob = character_blob([20 + i, 10, 9, 8, 7, 6, 5, 4, 3], 12 + i, 50, "Knight")
        lines.append(b'%d="' % i + hexed(blob, lower=i == 1).encode() + b'"')
    lines += [b"[Storage]", b'0="00"',
              b'1="' + hexed(storage_blob([321.0, 0.0, 0.0, -0.0, 322.0, 0.0])).encode() + b'"']
    body = eol.join(lines)
    return body + eol if final_eol else body


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def save_document_seeds():
    write("save_document", "lf", save())
    write("save_document", "crlf", save(b"\r\n"))
    write("save_document", "no_final_eol", save(final_eol=False))
    write("save_document", "oddities",
          b'5="before any section"\n[]\n1="empty section"\n[Characters]\n0 = "spaced"\n'
          b'0="a"\n0="b"\n [Storage]\n[Storage]\r\r\n1=""\r\n[Game Data]\n0="x"\n'
          b'[Storage]\n1="\xff\x80"\nkey="letters"\n2=unquoted\n')
    write("save_document", "bom", b"\xef\xbb\xbf[Characters]\n[Storage]\n[Game Data]\n")
    write("save_document", "missing_storage", b"[Characters]\n0=\"00\"\n[Game Data]\n")
    write("save_document", "empty", b"")


def record_stream_seeds():
    write("record_stream", "gold", gold_blob(500.0))
    write("record_stream", "character",
          character_blob([20, 10, 9, 8, 7, 6, 5, 4, 3], 12, 50, "Knight"))
    write("record_stream", "storage", storage_blob([321.0, 0.0, -0.0, float("nan")]))
    write("record_stream", "header_only", HEADER)
    write("record_stream", "bad_tag", HEADER + struct.pack("<I", 7) + number(1.0))
    write("record_stream", "long_text", HEADER + number(1.0) + struct.pack("<II", 1, 0xFFFFFFF0) + b"ab")
    write("record_stream", "empty_text", HEADER + text("") + number(float("inf")))


def hex_seeds():
    for name, data in [("zero", b"00"), ("bad_char", b"0g"), ("odd", b"abc"), ("empty", b""),
                       ("mixed_case", b"DEADbeef0123456789abcdefABCDEF"),
                       ("blob", hexed(gold_blob(500.0)).encode())]:
        write("hex", name, data)


def item_table_seeds():
    write("item_table", "basic", b"Name,Description\nPotion,restores 10 HP\nTonic,permanent +1 STR\n")
    write("item_table", "blank_crlf_bom",
          b"\xef\xbb\xbfName,Description\r\n\r\nPotion,restores 10 HP\r\nClass Token,Token\r\n")
    write("item_table", "skips",
          b"Empty,restores\n  ,restores\n Elixir ,restores\nOne\nPotion,Restores 10 HP\n"
          b"Elixir,permanent\nElixir+,Token\n")
    write("item_table", "quotes",
          b'"Hi, there",restores\n"Say ""hi""",Token\nab"c,d"e,permanent\n"open,restores')
    write("item_table", "invalid_utf8", b"\xff\xfeCaf\xc3\xa9,restores\nA,restores")


def change_set_seeds():
    # One length byte, the change-set bytes, then the save; the bytes follow the reader in
    # fuzz/change_set.cpp: flags (bit 0 gold, bits 1-2 characters, bits 3-4 additions), an
    # amount edit is (mode: odd = add, index into the amount table), a character is (index,
    # what: bit 0 level, bit 1 EXP, bits 2-3 stat edits), a stat edit (name, input) indices.
    gold_add = [1, 1, 2]
    everything = [1 | 2 << 1 | 1 << 3, 0, 10,
                  0, 1 | 2 | 2 << 2, 1, 3, 0, 6, 1, 1, 0, 2,
                  1, 1 | 2 | 1 << 2, 0, 5, 1, 2, 5, 4,
                  3, ord("P"), ord("o"), ord("t"), 1, 3]
    nan_stat = [1 << 1, 0, 1 << 2, 1, 5]
    bad_index = [1 << 1, 33, 1, 0, 1]
    full = [2 << 3, 0, 0, 6, 0, 1, 1]
    for name, head in [("gold_add", gold_add), ("everything", everything),
                       ("nan_stat", nan_stat), ("bad_index", bad_index), ("full", full)]:
        write("change_set", name, bytes([len(head)] + head) + save())
    write("change_set", "crlf", bytes([len(everything)] + everything) + save(b"\r\n"))


def main():
    shutil.rmtree(os.path.join(HERE, "corpus"), ignore_errors=True)
    save_document_seeds()
    record_stream_seeds()
    hex_seeds()
    item_table_seeds()
    change_set_seeds()


if __name__ == "__main__":
    main()
