"""The local cloud services on the fixed ports the page is built for, and
reads of an account's stored records behind the page's back."""

import json
import os
import urllib.request

from fixed_port_cloud import ROOT, LocalCloud


def _plain(value):
    kind, inner = next(iter(value.items()))
    if kind == "integerValue":
        return int(inner)
    if kind == "mapValue":
        return {k: _plain(v) for k, v in inner.get("fields", {}).items()}
    if kind == "arrayValue":
        return [_plain(v) for v in inner.get("values", [])]
    if kind == "nullValue":
        return None
    return inner


class RecordsCloud(LocalCloud):
    def __init__(self):
        super().__init__()
        with open(os.path.join(ROOT, "app.config.json")) as file:
            cloud = json.load(file)["cloud"]
        self.documents = (f"http://{self.host}:{cloud['emulators']['firestorePort']}/v1/projects/"
                          f"{cloud['projectId']}/databases/(default)/documents")

    def records(self, uid, path):
        """The documents under people/<uid>/<path>, as plain dicts; the
        emulator lets the "owner" token past the security rules."""
        request = urllib.request.Request(f"{self.documents}/people/{uid}/{path}",
                                         headers={"Authorization": "Bearer owner"})
        with urllib.request.urlopen(request, timeout=30) as response:
            answer = json.load(response)
        documents = answer.get("documents", [answer] if "fields" in answer else [])
        return [{k: _plain(v) for k, v in d.get("fields", {}).items()} for d in documents]
