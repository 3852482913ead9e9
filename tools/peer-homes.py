#!/usr/bin/env python3
"""Prepares home folders holding the same tasks for the programs a user might pick instead of ours,
so that tools/start-figures.py measures every program's start on the same data.

  tools/peer-homes.py --items 1000 --projects 50 FOLDER

writes FOLDER/gtg (GTG's data file and its list of data sources; projects as tags). The tasks are
those main_window_bench --write-store writes: the same titles, a third with notes, every seventh
done, every second with a due date. GTG itself comes from Debian's package of that name:
  apt-get install --no-install-recommends gtg
  tools/start-figures.py --home FOLDER/gtg -- gtg
"""
import argparse
import datetime
import os
import uuid
from xml.sax.saxutils import escape

START = datetime.datetime(2018, 1, 1, 12, 0, 0)


def tasks(items, projects):
    for n in range(items):
        yield {
            "n": n,
            "project": n % projects,
            "title": f"Item number {n} with a title of ordinary length",
            "notes": "Notes of the item, a line or two of text that the user wrote." if n % 3 == 0 else "",
            "done": n % 7 == 0,
            "created": START + datetime.timedelta(minutes=n),
            "due": START + datetime.timedelta(minutes=n, days=1) if n % 2 == 0 else None,
        }


def write_gtg(home, items, projects):
    folder = os.path.join(home, ".local/share/gtg")
    os.makedirs(folder, exist_ok=True)
    tags = [str(uuid.uuid5(uuid.NAMESPACE_URL, f"project-{p}")) for p in range(projects)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<gtgData appVersion="0.6" xmlVersion="2">', "  <taglist>"]
    lines += [f'    <tag id="{tags[p]}" name="Project{p}"/>' for p in range(projects)]
    lines += ["  </taglist>", "  <searchlist/>", "  <tasklist>"]
    for task in tasks(items, projects):
        stamp = task["created"].isoformat()
        identifier = uuid.uuid5(uuid.NAMESPACE_URL, f"task-{task['n']}")
        status = "Done" if task["done"] else "Active"
        lines.append(f'    <task id="{identifier}" status="{status}">')
        lines.append(f"      <title>{escape(task['title'])}</title>")
        lines.append(f"      <tags><tag>{tags[task['project']]}</tag></tags>")
        dates = f"<added>{stamp}</added><recurring_enabled>false</recurring_enabled><modified>{stamp}</modified>"
        if task["due"]:
            dates += f"<due>{task['due'].date().isoformat()}</due>"
        if task["done"]:
            dates += f"<done>{stamp}</done>"
        lines.append(f"      <dates>{dates}</dates>")
        lines.append('      <recurring enabled="false"><term>None</term></recurring>')
        lines.append("      <subtasks/>")
        lines.append(f"      <content><![CDATA[{task['notes']}]]></content>")
        lines.append("    </task>")
    lines += ["  </tasklist>", "</gtgData>"]
    with open(os.path.join(folder, "gtg_data.xml"), "w") as data:
        data.write("\n".join(lines) + "\n")
    # Without its list of data sources GTG takes the start for its first and writes its own tasks.
    config = os.path.join(home, ".config/gtg")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "backends.conf"), "w") as backends:
        backends.write("[backend_localfile]\nfirst_run = False\ndefault = True\nhuman-friendly-name = \nuser = \n"
                       f"pid = {uuid.uuid5(uuid.NAMESPACE_URL, 'gtg-backend')}\nenabled = True\n"
                       "attached-tags = gtg-tags-all\npath = gtg_data.xml\nmodule = backend_localfile\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--items", type=int, default=1000)
    parser.add_argument("--projects", type=int, default=50)
    parser.add_argument("folder")
    args = parser.parse_args()
    write_gtg(os.path.join(args.folder, "gtg"), args.items, args.projects)


if __name__ == "__main__":
    main()
