"""Address objects and DataFrames: one object per address with its parts, and the frames
of rows and addresses with fixed dtypes."""

import pytest

import tarnwell

LETTERS = [
    # (text, [(line, block, street, city, state, zip, zip5)])
    ("Jane Roe\n1 Elm St\nAlbany, NY 12210\n",
     [(3, "Jane Roe\n1 Elm St\nAlbany, NY 12210", "1 Elm St", "Albany", "NY", "12210",
       "12210")]),
    ("Dear Sir,\n\nAcme Corp.\r\n400 Main Street\r\nSpringfield, IL 62704-1234\r\nThanks\n",
     [(5, "Acme Corp.\n400 Main Street\nSpringfield, IL 62704-1234", "400 Main Street",
       "Springfield", "IL", "62704-1234", "62704")]),
    # Two addresses; the line above an address is not taken past a blank line.
    ("From:\nBob\nDayton, OH 45402\n\nTo:\nSalem OR 97301\nPage 2 of 3\n",
     [(3, "From:\nBob\nDayton, OH 45402", "", "Dayton", "OH", "45402", "45402"),
      (6, "To:\nSalem OR 97301", "", "Salem", "OR", "97301", "97301")]),
    # A unit on its own line joins the street after a comma.
    ("Caf\u00e9 du Parc\n12 Montr\u00e9al Ave\nSuite 5\nBurlington, VT 05401\n",
     [(4, "12 Montr\u00e9al Ave\nSuite 5\nBurlington, VT 05401",
       "12 Montr\u00e9al Ave, Suite 5", "Burlington", "VT", "05401", "05401")]),
    ("Invoice 12345\nTotal due 2024\n", []),
]


@pytest.mark.parametrize("text, expected", LETTERS)
def test_addresses_of_text_with_their_parts_and_offsets(text, expected):
    found = tarnwell.addresses(text=text)
    assert [(a.line, a.text, a.street, a.city, a.state, a.zip, a.zip5)
            for a in found] == expected
    for address in found:
        assert address.file == "(text)"
        # The block is where the offsets say, line breaks as they are in the text.
        assert text[address.start:address.end].splitlines() == address.text.split("\n")
        assert address.as_dict() == dict(zip(tarnwell.Address._fields, address))
        assert list(address.as_dict()) == ["file", "line", "text", "street", "city", "state",
                                           "zip", "zip5", "start", "end"]


def test_addresses_of_files_and_bytes_match_the_text(tmp_path):
    paths = []
    for i, (text, _) in enumerate(LETTERS):
        path = tmp_path / f"letter{i}.txt"
        path.write_text(text, newline="")
        paths.append(str(path))
    by_text = [a._replace(file=p, start=None, end=None)
               for (text, _), p in zip(LETTERS, paths) for a in tarnwell.addresses(text=text)]
    assert list(tarnwell.addresses_files(paths, threads=2)) == by_text
    assert [a for p in paths for a in tarnwell.addresses(p)] == by_text
    with open(paths[1], "rb") as f:
        [address] = tarnwell.addresses(f.read(), name="mail.txt")
    assert (address.file, address.start, address.city) == ("mail.txt", None, "Springfield")
    # Not strict: every line ending in a number, with the parts it shows.
    loose = tarnwell.addresses(text=LETTERS[4][0], strict=False)
    assert [(a.line, a.zip, a.city, a.zip5) for a in loose] == [(1, "12345", "", ""),
                                                                (2, "2024", "", "")]


def test_to_pandas_has_fixed_dtypes_for_rows_addresses_and_errors(tmp_path):
    pandas = pytest.importorskip("pandas")
    text = LETTERS[2][0]
    frame = tarnwell.to_pandas(tarnwell.addresses(text=text))
    assert list(frame.columns) == list(tarnwell.Address._fields)
    assert frame["city"].tolist() == ["Dayton", "Salem"]
    assert frame["start"].tolist() == [0, 28]
    files = tarnwell.addresses(text.encode(), name="a.txt")
    frame_of_files = tarnwell.to_pandas(files)
    empty = tarnwell.to_pandas([], kind=tarnwell.Address)
    assert empty.empty
    for f in (frame, frame_of_files, empty):
        assert dict(f.dtypes.astype(str)) == {
            "file": "string", "line": "int64", "text": "string", "street": "string",
            "city": "string", "state": "string", "zip": "string", "zip5": "string",
            "start": "Int64", "end": "Int64"}
    assert frame_of_files["start"].isna().all()
    rows = tarnwell.extract_files([tmp_path / "missing.txt"])
    rows_frame = tarnwell.to_pandas(tarnwell.extract(text=text, mode=3))
    assert dict(rows_frame.dtypes.astype(str)) == {
        "file": "string", "line": "int64", "block": "int64", "text": "string"}
    assert len(rows_frame) == 7  # "Page 2 of 3" ends in a number
    assert list(rows) == []
    errors = tarnwell.to_pandas(rows.errors)
    assert errors.to_dict("records") == [
        {"file": str(tmp_path / "missing.txt"), "message": "No such file or directory"}]
    assert isinstance(errors, pandas.DataFrame)
    with pytest.raises(TypeError):
        tarnwell.to_pandas([("a", 1, 1, "x")])


def test_to_pandas_of_a_run_before_its_iteration_is_the_frame_of_its_items(tmp_path):
    """Made from the engine's columns: the same frame, dtypes and failures as the items
    give, member names included; once iterated, the items left (none)."""
    pandas = pytest.importorskip("pandas")
    import tarfile

    for i, (text, _) in enumerate(LETTERS):
        (tmp_path / f"letter{i}.txt").write_text(text, encoding="utf-8")
    (tmp_path / "latin.txt").write_bytes(b"Caf\xe9 Ren\xe9\nAlbany, NY 12210\n")
    with tarfile.open(tmp_path / "mail.tar", "w") as archive:
        archive.add(tmp_path / "letter0.txt", arcname="sub/one.txt")
    paths = [tmp_path, tmp_path / "missing.txt"]
    for files, kind, options in [
        (tarnwell.extract_files, tarnwell.Row, {"mode": 2}),
        (tarnwell.extract_files, tarnwell.Row, {"mode": 6, "strict": True}),
        (tarnwell.addresses_files, tarnwell.Address, {}),
        (tarnwell.addresses_files, tarnwell.Address, {"strict": False, "above": 0}),
    ]:
        items = files(paths, **options)
        expected = tarnwell.to_pandas(list(items), kind=kind)
        run = files(paths, **options)
        frame = tarnwell.to_pandas(run)
        pandas.testing.assert_frame_equal(frame, expected)
        assert len(frame) > 3 and str(tmp_path / "mail.tar" / "sub" / "one.txt") in set(
            frame["file"])
        assert run.errors == items.errors == [
            (str(tmp_path / "missing.txt"), "No such file or directory")]
        assert tarnwell.to_pandas(run).empty  # nothing left
        iterated = files(paths, **options)
        next(iterated)
        pandas.testing.assert_frame_equal(
            tarnwell.to_pandas(iterated, kind=kind),
            expected.iloc[1:].reset_index(drop=True))
