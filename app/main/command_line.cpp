/*
 * Answers the options that need no window and gives the caller a process exit code, or nothing
 * when the program should start normally. Help and version text go to stdout. An export is parsed
 * first, then given an application object if none exists, then run, with its warnings and error
 * printed to stderr. A bad command line yields 2 along with the usage text, while a failed export
 * yields 1 without it.
 */
#include "main/command_line.h"

#include "main/headless_export.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {

// The ranges and defaults here are typed by hand. The scale and quality limits, for example, are
// enforced by literals in parseHeadlessExportArgs, so both places must change together.
const char* const kUsage =
    "Uso: Quellbrix [PROJETO.qbr]\n"
    "     Quellbrix --export PROJETO.qbr SAIDA [--size ROTULO] [--scale S]\n"
    "               [--landscape | --portrait] [--quality Q] [--page PAGINA]\n"
    "               [--canvas LxA] [--dpr R]\n"
    "     Quellbrix --help | --version\n"
    "\n"
    "Sem opções, abre o editor (e o projeto .qbr indicado).\n"
    "\n"
    "--export desenha o projeto sem abrir janela e grava SAIDA; o formato vem da\n"
    "extensão (.png, .jpg/.jpeg, .pdf).\n"
    "  --size ROTULO   \"Original\" (padrão), \"Mobile (360w)\", \"Mobile HD (720w)\",\n"
    "                  \"Tablet (1280w)\", \"Notebook (1366w)\", \"Desktop / 1080p (1920w)\",\n"
    "                  \"TV 4K (3840w)\"\n"
    "  --scale S       escala de 0.5 a 2.0 (padrão 1.0)\n"
    "  --landscape     orientação paisagem\n"
    "  --portrait      orientação retrato (padrão: a da tela do projeto)\n"
    "  --quality Q     qualidade JPEG de 10 a 100 (padrão 90)\n"
    "  --page PAGINA   página do PDF: image (do tamanho da imagem, padrão), a4 ou letter\n"
    "                  (a imagem centrada dentro de margens de 10 mm, na orientação escolhida)\n"
    "  --canvas LxA    tamanho da tela em pixels lógicos (padrão: o do projeto, ou 1280x720);\n"
    "                  cada lado de 2 a 20000, no máximo 100000000 pixels ao todo (com --dpr)\n"
    "  --dpr R         densidade de pixels, limitada a 1..2 (padrão 1)\n"
    "\n"
    "O projeto pode ter até 2000 formas, como no editor.\n"
    "\n"
    "Códigos de saída: 0 sucesso, 1 projeto ou saída com problema, 2 argumentos inválidos.\n";

void printError(const QString& message)
{
    std::fprintf(stderr, "Quellbrix: %s\n", message.toLocal8Bit().constData());
}

int exportCommand(const QStringList& rest)
{
    QString error;
    const auto options = parseHeadlessExportArgs(rest, error);
    if (!options) {
        printError(error);
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Image plugins want an application object. Drawing into images needs no
    // window system, platform plugin or fonts, so none is loaded.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these
        // are static and outlive this block.
        static int argc = 1;
        static char name[] = "Quellbrix";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList warnings;
    const int code = runHeadlessExport(*options, error, warnings);
    // Warnings are printed even when the export fails, ahead of the error that ended it.
    for (const QString& warning : warnings)
        printError(QStringLiteral("aviso: ") + warning);
    if (code != 0)
        printError(error);
    return code;
}

} // namespace

std::optional<int> runCommandLine(const QStringList& args)
{
    if (args.isEmpty())
        return std::nullopt;
    // Only the first argument selects a mode: "a.qbr --export" starts normally, while "--export
    // a.qbr b.png" passes the last two on.
    const QString& first = args.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == QLatin1String("--version")) {
        std::printf("Quellbrix %s\n", QB_VERSION_TEXT);
        return 0;
    }
    if (first == QLatin1String("--export"))
        return exportCommand(args.mid(1));
    return std::nullopt;
}
