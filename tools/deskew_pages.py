#!/usr/bin/env python3
"""Makes scanned-like A4 pages for the deskew tests and the deskew sweep.

Each page is set in DejaVu at 150 or 300 dots per inch in one of five layouts (paragraphs under
a heading, a ruled table, two columns, ragged-right text, text beside a photograph-like block;
the suite adds pages that hold a photograph alone),
turned counter-clockwise by a known angle with a bicubic rotation, given a mild blur and noise,
and written as 8-bit grey (PGM) or thresholded to 1 bit (PBM). A manifest beside the pages lists
one page a line: file, layout, dots per inch, bits, angle in degrees.

    deskew_pages.py OUT_DIR suite|sweep [-j JOBS]
"""
import argparse
import multiprocessing
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
KINDS = ("paragraphs", "table", "columns", "ragged", "photo")
A4_INCHES = (8.27, 11.69)
PAPER = 246

WORDS = """the survey of the northern valley was finished late in the autumn when the rivers had
fallen and the roads were dry enough for the carts each evening the clerks copied the day's
measurements into the ledgers and compared them with the older maps which often placed a village
a mile from where it stood the differences were noted in the margin and sent to the office in the
city where a committee decided which of the two figures should be trusted most of the disputes
concerned boundaries between farms but a few were about wells mills and the crossing points of
streams that moved a little every spring the report that followed ran to four volumes and was
printed in a small edition for the libraries of the province it described the soil the crops the
weather of each season and the prices paid at the markets over twenty years together with tables
of population and a list of the bridges that needed repair""".split()


def font(size, bold=False, serif=True):
    name = ("DejaVuSerif" if serif else "DejaVuSans") + ("-Bold" if bold else "") + ".ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def sentence(rng, low=6, high=16):
    words = [rng.choice(WORDS) for _ in range(rng.randint(low, high))]
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice(".....,;:")


def paragraph(rng, sentences=(3, 7)):
    return " ".join(sentence(rng) for _ in range(rng.randint(*sentences)))


def wrap(text, face, width):
    lines, line = [], []
    for word in text.split():
        if line and face.getlength(" ".join(line + [word])) > width:
            lines.append(line)
            line = []
        line.append(word)
    if line:
        lines.append(line)
    return lines


class Sheet:
    """A page being set: a grey canvas, the dots per inch, and a cursor running down the page."""

    def __init__(self, dpi, rng):
        self.dpi, self.rng = dpi, rng
        self.width, self.height = round(A4_INCHES[0] * dpi), round(A4_INCHES[1] * dpi)
        self.image = Image.new("L", (self.width, self.height), PAPER)
        self.draw = ImageDraw.Draw(self.image)
        self.margin = dpi
        self.body = font(round(10.5 / 72 * dpi))
        self.leading = round(14 / 72 * dpi)

    def points(self, pt):
        return round(pt / 72 * self.dpi)

    def heading(self, y, x0, x1, size=17):
        face = font(self.points(size), bold=True, serif=False)
        text = " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(3, 6))).title()
        self.draw.text((x0, y), text, font=face, fill=20)
        return y + self.points(size * 1.9)

    def text_block(self, y, x0, x1, y_end, justify=True, indent=True):
        """Paragraphs from y down to y_end between x0 and x1; answers where the text stopped."""
        while True:
            lines = wrap(paragraph(self.rng), self.body, x1 - x0 - (self.points(14) if indent else 0))
            for n, words in enumerate(lines):
                if y + self.leading > y_end:
                    return y
                x = x0 + (self.points(14) if indent and n == 0 else 0)
                last = n == len(lines) - 1
                if justify and not last and len(words) > 1:
                    room = x1 - x - sum(self.body.getlength(w) for w in words)
                    gap = room / (len(words) - 1)
                    for w in words:
                        self.draw.text((x, y), w, font=self.body, fill=25)
                        x += self.body.getlength(w) + gap
                else:
                    self.draw.text((x, y), " ".join(words), font=self.body, fill=25)
                y += self.leading
            y += self.leading // 2


def gaussian_noise(size, sigma, rng):
    """Grey noise about 128 drawn from `rng`, so that a page repeats from run to run."""
    values = bytes(min(255, max(0, round(rng.gauss(128, sigma)))) for _ in range(size[0] * size[1]))
    return Image.frombytes("L", size, values)


def photo_block(width, height, rng):
    """A photograph-like picture: smooth blotches of light and shade over a gradient."""
    noise = gaussian_noise((max(width // 16, 2), max(height // 16, 2)), 70, rng).resize(
        (width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(width / 60))
    gradient = Image.linear_gradient("L").resize((width, height)).rotate(rng.choice((0, 90, 180, 270)))
    picture = ImageChops.blend(noise, gradient, 0.45)
    lo, hi = picture.getextrema()
    return picture.point(lambda v: 30 + (v - lo) * 190 // max(hi - lo, 1))


def set_page(kind, dpi, seed):
    rng = random.Random(seed)
    sheet = Sheet(dpi, rng)
    m, w, h = sheet.margin, sheet.width, sheet.height
    if kind == "paragraphs":
        y = sheet.heading(m, m, w - m)
        sheet.text_block(y, m, w - m, h - m)
    elif kind == "ragged":
        sheet.text_block(m, m, w - m, h - m, justify=False, indent=False)
    elif kind == "columns":
        y = sheet.heading(m, m, w - m)
        gutter = sheet.points(18)
        middle = w // 2
        sheet.text_block(y, m, middle - gutter // 2, h - m)
        sheet.text_block(y, middle + gutter // 2, w - m, h - m)
    elif kind == "photo":
        y = sheet.heading(m, m, w - m)
        pw, ph = int((w - 2 * m) * 0.48), int((h - 2 * m) * 0.38)
        left = rng.random() < 0.5
        px = m if left else w - m - pw
        sheet.image.paste(photo_block(pw, ph, rng), (px, y))
        gap = sheet.points(14)
        tx0, tx1 = (px + pw + gap, w - m) if left else (m, px - gap)
        sheet.text_block(y, tx0, tx1, y + ph)
        sheet.text_block(y + ph + gap, m, w - m, h - m)
    elif kind == "picture":
        # A lone photograph and nothing else: no lines of text to measure.
        sheet.image.paste(photo_block(w // 2, h // 3, rng), (w // 4, h // 3))
    elif kind == "table":
        y = sheet.heading(m, m, w - m)
        y = sheet.text_block(y, m, w - m, y + 4 * sheet.leading)
        columns = rng.randint(4, 6)
        rows = rng.randint(18, 30)
        row_height = round(sheet.leading * 1.5)
        x_edges = [m + (w - 2 * m) * k // columns for k in range(columns + 1)]
        rule = max(1, sheet.points(0.8))
        top = y + sheet.leading
        for r in range(rows + 1):
            yy = top + r * row_height
            sheet.draw.line((m, yy, w - m, yy), fill=20, width=rule * (2 if r in (0, 1, rows) else 1))
        for x in x_edges:
            sheet.draw.line((x, top, x, top + rows * row_height), fill=20, width=rule)
        for r in range(rows):
            for c in range(columns):
                cell = rng.choice(WORDS).capitalize() if r == 0 or c == 0 else f"{rng.uniform(0, 9999):.1f}"
                sheet.draw.text((x_edges[c] + sheet.points(4), top + r * row_height + sheet.points(3)), cell,
                                font=sheet.body, fill=25)
        sheet.text_block(top + rows * row_height + sheet.leading, m, w - m, h - m)
    else:
        raise ValueError(kind)
    return sheet.image


def scanned(image, degrees, dpi, bits, seed):
    """The page turned counter-clockwise by `degrees`, blurred a little and given sensor noise."""
    turned = image.rotate(degrees, resample=Image.BICUBIC, fillcolor=PAPER)
    turned = turned.filter(ImageFilter.GaussianBlur(0.5 * dpi / 150))
    # A tile of noise of an odd size repeated over the page stands in for sensor noise.
    tile = gaussian_noise((331, 317), 6, random.Random(seed))
    noise = Image.new("L", turned.size)
    for y in range(0, turned.size[1], tile.size[1]):
        for x in range(0, turned.size[0], tile.size[0]):
            noise.paste(tile, (x, y))
    turned = ImageChops.add(turned, noise, 1.0, -128)
    if bits == 1:
        return turned.point(lambda v: 255 if v >= 128 else 0).convert("1", dither=Image.Dither.NONE)
    return turned


def angle_name(degrees):
    text = f"{abs(degrees):g}".replace(".", "_")
    return ("m" if degrees < 0 else "p") + text


def make(task):
    out_dir, kind, dpi, bits, degrees, seed = task
    name = f"{kind}_{dpi}_{bits}bit_{angle_name(degrees)}." + ("pbm" if bits == 1 else "pgm")
    path = os.path.join(out_dir, name)
    if not os.path.exists(path):
        page = scanned(set_page(kind, dpi, seed), degrees, dpi, bits, seed * 7 + bits)
        page.save(path + ".part", format="PPM")
        os.replace(path + ".part", path)
    return f"{name} {kind} {dpi} {bits} {degrees:g}"


SWEEP_ANGLES = [float(a) for a in range(-15, 16)] + [-2.5, -0.5, 0.5, 2.5]
# A dozen pages a layout for the suite, the angles spread over the range and over the four
# resolution and depth pairs.
SUITE_ANGLES = {
    (150, 1): (-13.0, 4.0, 0.5),
    (150, 8): (-7.0, 11.0, -2.5),
    (300, 1): (9.0, -3.0, 15.0),
    (300, 8): (-15.0, 1.0, 6.0),
}


# And for the suite, a page of each pair that holds only a photograph.
SUITE_PICTURE_ANGLES = {(150, 1): -3.0, (150, 8): 6.0, (300, 1): 6.0, (300, 8): -3.0}


def tasks(out_dir, which):
    for k, kind in enumerate(KINDS):
        for dpi in (150, 300):
            for bits in (1, 8):
                angles = SWEEP_ANGLES if which == "sweep" else SUITE_ANGLES[(dpi, bits)]
                for a, degrees in enumerate(angles):
                    yield out_dir, kind, dpi, bits, degrees, 1000 * k + a if which == "sweep" else 77 + 13 * k + a
    if which == "suite":
        for (dpi, bits), degrees in SUITE_PICTURE_ANGLES.items():
            yield out_dir, "picture", dpi, bits, degrees, 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("which", choices=("suite", "sweep"))
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    work = list(tasks(args.out_dir, args.which))
    with multiprocessing.Pool(args.jobs) as pool:
        lines = pool.map(make, work, chunksize=1)
    with open(os.path.join(args.out_dir, "manifest.txt.part"), "w") as manifest:
        manifest.write("\n".join(lines) + "\n")
    os.replace(os.path.join(args.out_dir, "manifest.txt.part"), os.path.join(args.out_dir, "manifest.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
