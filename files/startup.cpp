// Start-up of a run: usage, configuration path, command line, file loop, end.
#include "files/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command/history.h"
#include "command/interp.h"
#include "command/marks.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "files/filecmd.h"
#include "files/readtext.h"
#include "files/rescue.h"
#include "help/help.h"
#include "host/charset.h"
#include "host/fname.h"
#include "host/fs.h"
#include "lists/errlist.h"
#include "lists/errwalk.h"
#include "lists/names.h"
#include "lists/tags.h"
#include "screen/area.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editkeys.h"
#include "screen/editline.h"
#include "screen/editloop.h"
#include "screen/getstr.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/engine.h"
#include "search/regex.h"
#include "store/journal.h"
#include "store/lines.h"
#include "store/linestore.h"

const std::array<std::string_view, 17> Usage_text = {
    "Usage: mivo [-T <tagfile>] {[-t <tablen>] [-R] [-r] [-<code>] <textfile>}...",
    " ",
    "Parameter:",
    "      -T: \x83^\x83O\x83t\x83@\x83" "C\x83\x8b<tagfile>\x82\xe6\x82\xe8\x83^\x83O\x82\xcc\x90\xdd\x92\xe8"
    "\x82\xf0\x8ds\x82\xa2\x82\xdc\x82\xb7\x81" "B",
    "      -t: \x88\xc8\x8d~\x81" "A\x83^\x83u\x82\xcc\x92\xb7\x82\xb3\x82\xf0<tablen>\x82\xc9\x82\xb5\x82\xdc"
    "\x82\xb7\x81" "B",
    "      -R: \x88\xc8\x8d~\x81" "A\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x90\xea"
    "\x97p\x82\xc6\x82\xb5\x82\xdc\x82\xb7\x81" "B",
    "      -r: \x8e\x9f\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x90\xea\x97p"
    "\x82\xc6\x82\xb5\x82\xdc\x82\xb7\x81" "B",
    " -<code>: \x95\xb6\x8e\x9a\x83R\x81[\x83h\x95\xcf\x8a\xb7\x8ew\x92\xe8\x82\xc5\x81" "A\x88\xc8\x89\xba"
    "\x82\xcc\x8ew\x92\xe8\x95\xb6\x8e\x9a\x83R\x81[\x83h\x82\xf0SJIS\x83R\x81[\x83h",
    "          \x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xc4\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb7\x81" "B",
    "            -E \x81" "c EUC\x83R\x81[\x83h",
    "            -J \x81" "c JIS\x83R\x81[\x83h",
    "            -U \x81" "c Unicode",
    "  ",
    "   <textfile>: \x95\xd2\x8fW\x82\xb7\x82\xe9\x83" "e\x83L\x83X\x83g\x83t\x83@\x83" "C\x83\x8b\x96\xbc",
    "       ASCII\x83R\x81[\x83h\x83t\x83@\x83" "C\x83\x8b\x82\xdc\x82\xbd\x82\xcdS-JIS\x83R\x81[\x83h\x83t\x83@"
    "\x83" "C\x83\x8b\x82\xf0\x8ew\x92\xe8\x82\xb5\x82\xdc\x82\xb7\x81" "B",
    " ",
    "Version: 3.24",
};

// Options waiting for the next file while the command line is parsed.
struct Pending {
    int ro_next = 0;    // -r: the next file is read-only
    int ro_sticky = 0;  // -R: every later file is read-only
    int code = CODE_SJIS;  // -E, -J, -U: code of the next file
    int ntag = 0;       // tag files named with -T
};

int Ro_sticky = 0;

// Tag files named with -T: primary and secondary.
static std::array<std::string, 2> Tag_file;
// 1 once the console was prepared for full-screen editing.
static int Tty_ready = 0;

static int take_option(std::string_view a, int argc, const char *const *argv, int &i, Pending &p);
static int other_file();
static int read_failed();
static int add_file_arg(std::string_view arg, int may_be_new, Pending &p);

int put_usage(int all)
{
    std::string out;
    for (std::size_t i = 0; i < (all ? Usage_text.size() : 1); i++) {
        out += term_text(Usage_text[i]);
        out += '\n';
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return -1;
    return 0;
}

void set_keyfil(const char *argv0)
{
    // A file of the user's that exists in any form is the one read, so that a
    // faulty or unreadable copy is reported by its name rather than passed over.
    std::string user = sjis_name(user_config_dir());
    if (!user.empty() && path_kind(user + "/mivo/mivo.ini") != FS_NONE) {
        Keyfil = user + "/mivo/mivo.ini";
        return;
    }
    std::string exe = sjis_name(exe_path(argv0));
    std::size_t slash = exe.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    Keyfil = dir + '/' + "mivo.ini";
}

int get_args(int argc, const char *const *argv)
{
    Pending p;
    Ro_sticky = 0;
    int failed = 0;
    int files_seen = 0;
    for (int i = 1; i < argc; i++) {
        std::string_view a = argv[i];
        int rc = take_option(a, argc, argv, i, p);
        if (rc < 0)
            return -1;
        if (rc > 0)
            continue;
        int may_be_new = i == argc - 1 && files_seen == 0;
        files_seen++;
        rc = add_file_arg(a, may_be_new, p);
        if (rc == -2)
            return -1;
        if (rc < 0)
            failed = 1;
    }
    if (failed)
        return -1;
    if (p.ntag >= 1) {
        int rc = set_taginfo(1, Tag_file[0]);
        if (rc < 0)
            return -1;
        Taginf_set_flag = TAGINF_LOADED | (rc > 0 ? TAGINF_REPLACED : 0);
    }
    if (p.ntag >= 2) {
        int rc = set_taginfo(0, Tag_file[1]);
        if (rc < 0)
            return -1;
        Taginf_set_flag |= TAGINF_MERGED | (rc > 0 ? TAGINF_REPLACED : 0);
    }
    return 0;
}

int read_config()
{
    int kind = FS_NONE;
    std::FILE *fp = open_text_file(Keyfil, kind);
    if (fp == nullptr) {
        const char *fmt = kind == FS_NONE      ? "\"%s\f: not found "
                          : kind == FS_SPECIAL ? "\"%s\f: not a text file "
                                               : "\"%s\f: cannot open ";
        errmsg(msgf(fmt, Keyfil.c_str()));
        return -1;
    }
    int rc = read_config_sections(fp, Keyfil);
    std::fclose(fp);
    if (rc != 0)
        return -1;
    set_keytbl_data();
    return 0;
}

int file_loop()
{
    int announce = 1;
    int pause = 0;
    int fallback = -1;
    for (;;) {
        set_edinf(Edit_no);
        if (set_text(Edit_no, announce) != 0) {
            drop_edinf(Edit_no);
            if (fallback < 0 || fallback == Edit_no)
                fallback = Tty_ready ? other_file() : -1;
            if (fallback < 0)
                return 1;
            pause = read_failed();
            announce = 0;
            Edit_no = fallback;
            fallback = -1;
            continue;
        }
        if (!Tty_ready) {
            set_tty(0);
            Tty_ready = 1;
        }
        Edinf_rec *rec = Edinf.at(static_cast<std::size_t>(Edit_no));
        // The first time a file is shown, an emergency-saved copy of it is told of.
        std::string saved = rec->state == ST_NEW ? rescue_found(rec->name) : std::string();
        if (!saved.empty())
            Save_note = msgf(", saved copy \"%s\f exists", saved.c_str());
        int next = edit_loop(Ed_file != nullptr ? Ed_file : "", rec->line, rec->column, announce, pause);
        pause = 0;
        rec->modified = static_cast<std::uint8_t>(Modify_flag);
        if (next == -1 || next == EDIT_END)
            return 0;
        fallback = Edit_no;
        Edit_no = next;
        announce = 1;
    }
}

void end_run()
{
    if (Tty_ready) {
        // The question about new tags is asked on the message line while the screen is still there.
        if (!Tag_file[0].empty())
            tag_save_end(Tag_file[0]);
        resave_tty(0);
        Tty_ready = 0;
    }
    Tag_file = {};
    tags_reset();
    bf_init();
    del_allname(&Mark_info);
    filecmd_reset();
    free_edinf();
    err_drop();
}

void startup_reset()
{
    Ro_sticky = 0;
    Tag_file = {};
}

void reset_run_state()
{
    // The lists first: the modules below keep their records in them.
    names_reset();
    bf_reset();
    lines_reset();
    journal_reset();
    buff_init(0);
    hist_reset();
    marks_reset();
    interp_reset();
    params_reset();
    edinf_reset();
    reset_config();
    fatal_reset();
    filecmd_reset();
    startup_reset();
    regex_reset();
    engine_reset();
    console_reset();
    message_reset();
    render_reset();
    editkeys_reset();
    area_reset();
    reset_edit_line();
    cursor_reset();
    editloop_reset();
    getstr_reset();
    reset_keytbl();
    set_keytbl_data();
    errlist_reset();
    tags_reset();
    help_reset();
    fname_reset();
}

// Handles an option at argv[i] (taking its value); 1 when it was one, 0 when the
// argument is a file name, -1 after a message.
static int take_option(std::string_view a, int argc, const char *const *argv, int &i, Pending &p)
{
    if (a == "-R") {
        p.ro_sticky = 1;
        Ro_sticky = 1;
    } else if (a == "-r") {
        p.ro_next = 1;
    } else if (a == "-E" || a == "-J" || a == "-U") {
        p.code = a == "-E" ? CODE_EUC : a == "-J" ? CODE_JIS : CODE_UNICODE;
    } else if (a == "-t") {
        if (i + 1 >= argc) {
            errmsg("missing tab length argument ");
            return -1;
        }
        int n = 0;
        if (!parse_tab_len(argv[++i], n)) {
            errmsg(msgf("%d: invalid tab length ", n));
            return -1;
        }
        Tab_len0 = n;
    } else if (a == "-T") {
        if (p.ntag >= 2) {
            errmsg("too many tag files ");
            return -1;
        }
        if (i + 1 >= argc) {
            errmsg("missing tag file argument ");
            return -1;
        }
        Tag_file.at(static_cast<std::size_t>(p.ntag++)) = sjis_name(argv[++i]);
    } else {
        return 0;
    }
    return 1;
}

// Adds the record of a file argument. may_be_new: the only file, given last, which
// may not exist yet. 0 when added, -1 after a message (parsing goes on), -2 when no
// record can be added any more.
static int add_file_arg(std::string_view arg, int may_be_new, Pending &p)
{
    std::string name = sjis_name(unquoted(arg));
    int kind = path_kind(name);
    int new_file = 0;
    if (may_be_new && kind == FS_NONE && !name.empty()) {
        int d = chk_dirpath(name);
        if (d <= 0) {
            std::string dir = dir_part(name);
            errmsg(msgf(d == 0 ? "\"%s\f: directory not found " : "\"%s\f: no directory ", dir.c_str()));
            return -1;
        }
        new_file = 1;
    } else if (kind == FS_NONE) {
        errmsg(msgf("\"%s\f: not found ", name.c_str()));
        return -1;
    } else if (kind == FS_DIR) {
        errmsg(msgf("\"%s\f: directory ", name.c_str()));
        return -1;
    } else if (kind == FS_SPECIAL || kind == FS_UNSEEN) {
        // Refused at once: reading a FIFO or a device could hold the editor for good.
        errmsg(msgf(kind == FS_SPECIAL ? "\"%s\f: not a text file " : "\"%s\f: cannot open ", name.c_str()));
        return -1;
    }
    if (find_edinf(name) >= 0) {
        errmsg(msgf("\"%s\f: same editting file ", name.c_str()));
        return -1;
    }
    if (add_edinf(name, p.code, new_file, p.ro_next || p.ro_sticky) < 0)
        return -2;
    p.code = CODE_SJIS;
    p.ro_next = 0;
    return 0;
}

// A file to go back to when the file read failed and the one edited before is not
// there (it was the same file, or it failed too): the first live file that can be
// read, so that the run goes on while files are left; -1 when none is.
static int other_file()
{
    for (int f = 0; f < File_cnt; f++) {
        const Edinf_rec *r = edinf_at(f);
        if (r != nullptr && r->state != ST_DROPPED && r->modified != MOD_UNREADABLE)
            return f;
    }
    return -1;
}

// Tells why the run goes back to the file edited before after a failed read: a
// line that the command asked for, or a pause after a file list; 1 when the list is
// to be shown again.
static int read_failed()
{
    const Edinf_rec *r = edinf_at(Edit_no);
    if ((Cmd.flags & CMD_g) != 0 && r != nullptr) {
        if (Total_lines >= 0)
            errmsg(msgf("%d: line is out of the file \"%s\f\n", r->line, r->name));
        else
            errmsg(msgf("\"%s\f: not a text file ", r->name));
        return 0;
    }
    if ((Cmd.flags & (CMD_l | CMD_L)) != 0 && Tty_ready) {
        message(errmsg_size() + 1, "OK ? ");
        getchr(1);
        clear_row(Scr_size);
        return 1;
    }
    return 0;
}

int run_program(int argc, const char *const *argv, const char *keyfil)
{
    if (argc < 2) {
        put_usage(0);
        return 1;
    }
    if (argc == 2 && std::string_view(argv[1]) == "-usage")
        return put_usage(1) == 0 ? 0 : 1;

    // A write past a file-size limit fails with "writing error " like any other
    // failed write; the signal would end the run and lose the unsaved changes.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that leaves a FIFO being written makes the write fail ("writing
    // error "); the signal would end the run with the terminal left raw.
    std::signal(SIGPIPE, SIG_IGN);
    if (keyfil != nullptr)
        Keyfil = keyfil;
    else
        set_keyfil(argv[0]);
    if (get_args(argc, argv) != 0)
        return 1;
    if (File_cnt == 0) {
        errmsg("no text file argument ");
        return 1;
    }
    if (read_config() != 0)
        return 1;

    Edit_no = 0;
    clip_import(1, BUF_COMMON);  // what the clipboard holds now is not pasted
    int status = file_loop();
    end_run();
    return status;
}
