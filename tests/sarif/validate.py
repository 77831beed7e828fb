"""Validates SARIF logs against the SARIF 2.1.0 JSON schema.

Usage: validate.py SCHEMA LOG...

Prints each violation as "LOG: PATH: MESSAGE" and exits with 1 when any log
breaks the schema, 0 when all of them keep it. Formats are checked too: the
URIs of the logs must be URIs, which is what a reader resolves.
"""
import json
import sys

import jsonschema


def main(schema_path, log_paths):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    checker = jsonschema.FormatChecker()
    # Without its optional module the checker passes every URI unread.
    for needed in ("uri", "uri-reference"):
        if needed not in checker.checkers:
            sys.exit(f"the format checker cannot check {needed}: install python3-rfc3987")
    validator = jsonschema.Draft4Validator(schema, format_checker=checker)
    broken = False
    for path in log_paths:
        with open(path, encoding="utf-8") as f:
            log = json.load(f)
        for error in sorted(validator.iter_errors(log), key=lambda e: list(e.absolute_path)):
            where = "/".join(str(part) for part in error.absolute_path)
            print(f"{path}: /{where}: {error.message}")
            broken = True
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
