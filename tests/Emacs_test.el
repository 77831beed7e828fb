;;; Emacs_test.el --- tessel's language server in eglot, in batch mode  -*- lexical-binding: t; -*-

;; Run by Emacs_test.sh after editors/emacs/tessel-mode.el: visits the event
;; file $EVT with eglot-ensure, waits for the Flymake diagnostics of its two
;; warnings, applies the quick fix of each with eglot-code-actions, waits for
;; the diagnostics that follow it, saves and compares the file's bytes. Each
;; step goes into the file $LOG; Emacs exits with 0 when every check held.
;; Batch mode has no command loop: the test runs its hooks and idle timers.

;;; Code:

;; -Q leaves out the packages of the system, where Debian's elpa-eglot is.
(setq package-user-dir (expand-file-name "elpa" (getenv "SCRATCH")))
(add-to-list 'package-directory-list "/usr/share/emacs/site-lisp/elpa")
(package-initialize)
(require 'eglot)
(require 'flymake)
(set-language-environment "UTF-8")

(defvar tessel-test--seen nil "What the test saw, latest first.")
(defvar tessel-test--failed nil)
(defconst tessel-test--timeout 10.0)

(defun tessel-test--note (text)
  (push text tessel-test--seen))

(defun tessel-test--fail (text)
  (setq tessel-test--failed t)
  (tessel-test--note (concat "FAIL: " text)))

(defun tessel-test--turn ()
  "One turn of the command loop: a command's end, then a pause, as when
the user stops typing; batch mode has neither on its own."
  (run-hooks 'post-command-hook)
  (dolist (timer (copy-sequence timer-idle-list))
    (timer-event-handler timer))
  (accept-process-output nil 0.05))

(defun tessel-test--shown ()
  "The buffer's diagnostics, one a line: \"line:col-line:col type text\",
lines from 1, columns in characters from 0, in the order of their places."
  (mapconcat
   (lambda (d)
     (let ((place (lambda (pos)
                    (save-excursion
                      (goto-char pos)
                      (format "%d:%d" (line-number-at-pos) (- pos (line-beginning-position)))))))
       (format "%s-%s %s %s" (funcall place (flymake-diagnostic-beg d))
               (funcall place (flymake-diagnostic-end d)) (flymake-diagnostic-type d)
               (flymake-diagnostic-text d))))
   (sort (flymake-diagnostics) (lambda (a b) (< (flymake-diagnostic-beg a)
                                                (flymake-diagnostic-beg b))))
   "\n"))

(defun tessel-test--await (expected step)
  "Waits until the diagnostics are EXPECTED; whether they came."
  (let ((deadline (+ (float-time) tessel-test--timeout)))
    (while (and (not (equal (tessel-test--shown) expected)) (< (float-time) deadline))
      (tessel-test--turn)))
  (let ((got (tessel-test--shown)))
    (tessel-test--note (format "%s:\n%s" step got))
    (or (equal got expected)
        (progn (tessel-test--fail (format "%s: expected the diagnostics\n%s" step expected))
               nil))))

(defun tessel-test--fix (line column title)
  "Applies the quick fix at LINE (from 1) and COLUMN (characters from 0),
which must be the only one there and have the TITLE."
  (goto-char (point-min))
  (forward-line (1- line))
  (forward-char column)
  (let ((titles (mapcar (lambda (action) (plist-get action :title))
                        (eglot-code-actions (point) nil "quickfix"))))
    (if (not (equal titles (list title)))
        (progn (tessel-test--fail (format "at %d:%d the quick fixes are %S, not %S"
                                          line column titles (list title)))
               nil)
      ;; As M-x eglot-code-actions does: the only quick fix is applied at once.
      (eglot-code-actions (point) nil "quickfix" t)
      (tessel-test--note (format "applied %S" title))
      t)))

(defun tessel-test--run ()
  (setq tessel-program (list (getenv "TESSEL") "--lsp"))
  (find-file (getenv "EVT"))
  (unless (eq major-mode 'tessel-mode)
    (tessel-test--fail (format "the mode is %s, not tessel-mode" major-mode)))
  (eglot-ensure)
  (let ((dotted "1:7-1:16 eglot-warning tessel [dotted-import]: IMPORT Sort.Data names no interface: a Modula-3 IMPORT takes whole interfaces, so SortAlgClass.i3 cannot compile; write IMPORT Sort")
        ;; The event's name stands after characters of two and of four bytes,
        ;; one and two UTF-16 units: columns 20 to 23 for the server, 19 to 22 here.
        (reserved "2:19-2:22 eglot-warning tessel [reserved-word]: event name \"END\" is a Modula-3 reserved word, and SortViewClass.m3 uses it as a name: rename the event, for example to \"End\""))
    (and (tessel-test--await (concat dotted "\n" reserved) "on opening")
         (tessel-test--fix 2 20 "rename the event to End")
         (tessel-test--await dotted "after renaming the event")
         (tessel-test--fix 1 10 "write IMPORT Sort")
         (tessel-test--await "" "after the import")
         (progn
           (save-buffer)
           (let ((bytes (with-temp-buffer
                          (set-buffer-multibyte nil)
                          (insert-file-contents-literally (getenv "EVT"))
                          (buffer-string)))
                 (expected (encode-coding-string
                            "IMPORT Sort;\nOUTPUT (* \u00e9t\u00e9 \U0001F600 *) End;\nUPDATE Mark (i: CARDINAL);\n"
                            'utf-8)))
             (tessel-test--note (format "the file after saving:\n%s" (decode-coding-string bytes 'utf-8)))
             (unless (equal bytes expected)
               (tessel-test--fail (format "the file should hold:\n%s"
                                          (decode-coding-string expected 'utf-8))))))
         (eglot-shutdown (eglot-current-server)))))

(condition-case problem
    (tessel-test--run)
  (error (tessel-test--fail (format "%S" problem))))
(with-temp-file (getenv "LOG")
  (insert (mapconcat #'identity (reverse tessel-test--seen) "\n") "\n"))
(kill-emacs (if tessel-test--failed 1 0))

;;; Emacs_test.el ends here
