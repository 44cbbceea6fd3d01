"""The man pages and the Windows guide give the README's recipes.

    same_recipes.py README.md PAGE... 

Every recipe command that a page shows must be one of the README's, once
each is written the same way: roff's \\- as -, ImageMagick 7's magick as
convert, gswin64c as gs, py as python3, and a Python program's statements,
one a line or parted by "; ", as one list (a man page's NAME line is no
recipe). The loops around them, and the Windows spellings of file names
in them, are the pages' own. Every page
must show at least one recipe, so that a page whose recipes cannot be
found fails too. A README block's shell variables (doc=document.ps) are
put in its commands as their values, unquoted, so that a page may spell
the names out where its shell has no such variables (cmd.exe).
"""
import re
import sys

TOOLS = ('convert', 'magick', 'python3', 'py', 'pdftoppm', 'gs', 'gswin64c', 'gswin32c', 'wm2pbm', 'img2wm')
SPELLINGS = {'magick': 'convert', 'py': 'python3', 'gswin64c': 'gs', 'gswin32c': 'gs'}


def commands(text):
    """The recipe commands in a text: lines that start (after indentation)
    with a tool, joined with the lines that continue a quoted program."""
    lines = text.replace('\\-', '-').splitlines()
    found = []
    i = 0
    in_name = False
    while i < len(lines):
        line = lines[i].strip()
        words = line.split(' ', 1)
        # A man page's NAME section names the program, as "img2wm - ...".
        if line.startswith('.SH'):
            in_name = line == '.SH NAME'
        if in_name:
            i += 1
            continue
        # wm2pbm starts a recipe where an image tool takes its output.
        into_tool = re.search(r'\| (convert|magick|python3|py) ', line)
        if words[0] in TOOLS and len(words) > 1 and (words[0] != 'wm2pbm' or into_tool):
            command = line
            while command.count('"') % 2 == 1 and i + 1 < len(lines):
                i += 1
                command += '\n' + lines[i].strip()
            found.append(normal(command))
        i += 1
    return found


def normal(command):
    command = re.sub(r'^(\w+)', lambda m: SPELLINGS.get(m.group(1), m.group(1)), command)
    command = re.sub(r'\| (\w+)', lambda m: '| ' + SPELLINGS.get(m.group(1), m.group(1)), command)

    def program(match):
        statements = [s.strip() for s in re.split(r'\n|; ', match.group(1)) if s.strip()]
        return '"' + '; '.join(statements) + '"'
    return re.sub(r'"([^"]*)"', program, command, flags=re.S)


def spelled_out(command, variables):
    """The command with the block's variables put in: "$pages/x" and
    "$doc" as pages' and doc's values, unquoted."""
    def value(match):
        return variables[match.group(1)] + match.group(2) if match.group(1) in variables else match.group(0)
    return re.sub(r'"\$(\w+)([^"$]*)"', value, command)


def readme_commands(path):
    text = open(path, encoding='utf-8').read()
    blocks = re.findall(r'<!-- recipe: [\w-]+ -->\n```sh\n(.*?)```', text, flags=re.S)
    found = set()
    for block in blocks:
        variables = {}
        for name, value in re.findall(r'^(\w+)=(\S+)$', block, flags=re.M):
            variables[name] = re.sub(r'\$(\w+)', lambda m: variables.get(m.group(1), m.group(0)), value)
        for command in commands(block):
            found.add(command)
            found.add(spelled_out(command, variables))
    return found


def main(readme, pages):
    known = readme_commands(readme)
    ok = True
    for page in pages:
        shown = commands(open(page, encoding='utf-8').read())
        if not shown:
            print('%s: no recipe found' % page)
            ok = False
        for command in shown:
            if command not in known:
                print('%s: a recipe that the README does not give:\n  %s' % (page, command))
                ok = False
    return ok


sys.exit(0 if main(sys.argv[1], sys.argv[2:]) else 1)
