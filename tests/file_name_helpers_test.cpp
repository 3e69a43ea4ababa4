/*
 * Runs two file-name helpers over tables of input, extension and expected result. One reduces its
 * input to a bare name with the wanted extension; the other keeps the folder and settles the
 * extension of a whole path.
 */
#include "core/file_name_helpers.h"

#include <gtest/gtest.h>

// The wanted extension loses its leading dots and capitals. A trailing dot is not a suffix to
// replace, so "cena." keeps it and becomes "cena..png".
TEST(FileNameHelpers, EnsureFilenameWithExt)
{
    struct Case {
        QString name, ext, expected;
    } cases[] = {
        {"chroma_1717171717171", "png", "chroma_1717171717171.png"},
        {"Cena.QBR", "qbr", "Cena.qbr"},
        {"a/b\\c.txt", "pdf", "c.pdf"},
        {"   ", ".JPG", "untitled.jpg"},
        {"meu.layout", "png", "meu.png"},
        {"  cena  ", "..PNG", "cena.png"},
        {"cena.", "png", "cena..png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ensureFilenameWithExt(c.name, c.ext), c.expected) << c.name.toStdString();
}

// An extension that already matches apart from case is left as typed, and a dot in a folder name
// does not count: "x.y/foto" gains ".png".
TEST(FileNameHelpers, NormalizePathWithExt)
{
    struct Case {
        QString path, ext, expected;
    } cases[] = {
        {"/home/u/foto.JPG", "jpg", "/home/u/foto.JPG"},
        {"/home/u/foto.jpeg", "jpg", "/home/u/foto.jpg"},
        {"/home/u/x.y/foto", "png", "/home/u/x.y/foto.png"},
        {"C:\\x.y\\foto", "png", "C:\\x.y\\foto.png"},
        {"/tmp/cena", ".QBR", "/tmp/cena.qbr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizePathWithExt(c.path, c.ext), c.expected) << c.path.toStdString();
}
