#!/usr/bin/env python3
"""Checks the demo product's package manifests: each against the package manager's JSON schema
of its manifest type, the three naming one package and version, and the installer manifest's
SHA-256 against the package file beside it.

usage: check-winget.py PACKAGE_DIR SCHEMA_DIR
Exits 77 (skipped) where the schemas or the YAML and JSON-schema modules are missing."""
import hashlib
import json
import pathlib
import sys

SKIPPED = 77


def main(package_dir, schema_dir):
    schemas = pathlib.Path(schema_dir)
    if not schemas.is_dir():
        print(f"skipped: no schemas at {schemas} (the package manager's schemas are not on this machine)")
        return SKIPPED
    try:
        import jsonschema
        import yaml
    except ImportError as missing:
        print(f"skipped: {missing.name} is not installed (python3-jsonschema, python3-yaml)")
        return SKIPPED

    manifests = sorted(pathlib.Path(package_dir, "winget").glob("*.yaml"))
    if not manifests:
        print(f"no manifests in {package_dir}/winget")
        return 1
    failures = []
    seen = {}
    for path in manifests:
        manifest = yaml.safe_load(path.read_text(encoding="utf-8"))
        kind = manifest.get("ManifestType")
        schema_file = schemas / f"manifest.{kind}.{manifest.get('ManifestVersion')}.json"
        if not schema_file.is_file():
            failures.append(f"{path.name}: no schema {schema_file.name}")
            continue
        schema = json.loads(schema_file.read_text(encoding="utf-8"))
        validator = jsonschema.Draft7Validator(schema)
        for error in validator.iter_errors(manifest):
            failures.append(f"{path.name}: {'/'.join(map(str, error.path))}: {error.message}")
        seen[kind] = manifest
        if kind == "installer":
            for installer in manifest.get("Installers", []):
                name = installer["InstallerUrl"].rsplit("/", 1)[-1]
                package = pathlib.Path(package_dir, name)
                if not package.is_file():
                    failures.append(f"{path.name}: no package {name} beside the manifests")
                    continue
                digest = hashlib.sha256(package.read_bytes()).hexdigest().upper()
                if digest != installer["InstallerSha256"].upper():
                    failures.append(f"{path.name}: InstallerSha256 is not the SHA-256 of {name}")
    if set(seen) != {"version", "installer", "defaultLocale"}:
        failures.append(f"manifest types {sorted(seen)}: want version, installer and defaultLocale")
    identities = {(m["PackageIdentifier"], str(m["PackageVersion"])) for m in seen.values()}
    if len(identities) > 1:
        failures.append(f"the manifests name different packages: {sorted(identities)}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(manifests)} manifests follow the schemas")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
