# The two everyday commands: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
# What building and running the program needs (`make run`, `make install`)...
PACKAGES := g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libicu-dev libxcb1-dev libgl-dev \
    libpng-dev fonts-ipafont-gothic qt6-translations-l10n
# ...and what the tests, the sanitizer replay, the fuzzers and the benchmarks need besides (`make test`).
TEST_PACKAGES := libsm-dev libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils x11-apps x11-xserver-utils \
    openbox python3 locales time clang libclang-rt-14-dev desktop-file-utils appstream
# What `make test-desktops` needs beyond that: a compositor with XWayland, Qt's Wayland platform, a second window
# manager, and the accessibility bus.
DESKTOP_PACKAGES := weston xwayland qt6-wayland xfwm4 dbus at-spi2-core python3-pyatspi
FUZZ_SECONDS ?= 600
# The per-user install: the program in a folder of its own under lib/, since its files live beside it.
PREFIX ?= $(HOME)/.local
# An empty XDG_CONFIG_HOME means the default, as XDG says.
AUTOSTART_ENTRY := $(or $(XDG_CONFIG_HOME),$(HOME)/.config)/autostart/zumelto.desktop

.PHONY: program run soak test test-desktops sanitized-replay bench fuzz deps test-deps build clean format install uninstall autostart autostart-off

# Another package manager at work (unattended upgrades on a desktop, a software centre) holds these locks for
# minutes; the install waits for them rather than failing at once. The test of that names its own lock and apt.
PACKAGE_LOCKS ?= /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
PACKAGE_LOCK_WAIT ?= 300
APT_GET ?= apt-get

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = 0 ]; then \
	        held() { lslocks -n -o PID,PATH 2>/dev/null | awk -v locks=" $(PACKAGE_LOCKS) " \
	            'index(locks, " " $$2 " ") {print $$2 " (process " $$1 ")"; exit}'; }; \
	        span=$$([ $(PACKAGE_LOCK_WAIT) -ge 60 ] && echo "$$(($(PACKAGE_LOCK_WAIT) / 60)) minutes" || \
	            echo "$(PACKAGE_LOCK_WAIT) seconds"); \
	        waited=0; \
	        while holder=$$(held) && [ -n "$$holder" ]; do \
	            if [ $$waited = 0 ]; then \
	                echo "Another package manager holds $$holder; waiting for it (up to $$span)..."; \
	            fi; \
	            if [ $$waited -ge $(PACKAGE_LOCK_WAIT) ]; then \
	                echo "Still held after $$span: $$holder. Run make again once it has finished."; \
	                exit 1; \
	            fi; \
	            sleep 2; waited=$$((waited + 2)); \
	        done; \
	        [ $$waited = 0 ] || echo "The package lock is free: going on."; \
	        echo "Installing:" $$missing; \
	        DEBIAN_FRONTEND=noninteractive $(APT_GET) -o DPkg::Lock::Timeout=$(PACKAGE_LOCK_WAIT) update -qq && \
	        DEBIAN_FRONTEND=noninteractive $(APT_GET) -o DPkg::Lock::Timeout=$(PACKAGE_LOCK_WAIT) install -y -qq \
	            --no-install-recommends $$missing >/dev/null; \
	    else \
	        echo "Missing packages. Run:"; echo "  sudo apt-get install -y $$missing"; exit 1; \
	    fi; \
	fi

# The tests' tools as well: only `make test` and the targets that build tests, fuzzers or benchmarks need them.
test-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(TEST_PACKAGES)"

# CMAKE_ARGS: more for the first configuring (the first-hour test hides GoogleTest with it, as on a fresh machine).
$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

# A build folder that `make run` configured before the tests' packages were there learns of them here.
build: test-deps $(BUILD)/build.ninja
	@cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# What `make run` and `make install` need, and no more: the tests, the session manager and the fuzz replays are
# `make test`'s to build.
PROGRAM_TARGETS := kivak zumelto-foods

program: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target $(PROGRAM_TARGETS) -j $(JOBS)

# The program keeps its Kivak.ini and Foods.kvk beside itself, so `make run` starts a copy of it in a folder that
# no target deletes; files that an older `make run` left in the build folder move there once. Without a display
# the copy is made all the same, so that the command it suggests works at once, and make ends without an error: it
# did all it could. The command goes beside the program, where it finds the same files.
RUN_DIR ?= $(CURDIR)/run

run: program
	@mkdir -p "$(RUN_DIR)" && \
	for file in Kivak.ini Foods.kvk; do \
	    if [ -e "$(BUILD)/$$file" ] && [ ! -e "$(RUN_DIR)/$$file" ]; then \
	        mv -- "$(BUILD)/$$file" "$(RUN_DIR)/$$file" && echo "Moved $(BUILD)/$$file to $(RUN_DIR)/"; \
	    fi; \
	done; \
	for program in kivak zumelto-foods; do \
	    cp -- "$(BUILD)/$$program" "$(RUN_DIR)/.$$program.new" && mv -f -- "$(RUN_DIR)/.$$program.new" "$(RUN_DIR)/$$program" || \
	        exit 1; \
	done && \
	echo "Your Kivak.ini and Foods.kvk are kept in $(RUN_DIR)/ (no make target deletes that folder);" \
	    "$(RUN_DIR)/zumelto-foods reads them from a terminal" && \
	if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display: start it under a virtual one with  xvfb-run -s '-screen 0 1280x1024x24' $(RUN_DIR)/kivak"; \
	    exit 0; \
	fi && \
	"$(RUN_DIR)/kivak"

# Short: the failures with the end of their output, the skipped tests and why, a count per run, and a last line that
# adds up both runs. A test that cannot run is skipped, never passed; with CI=true (.ci/run) a skip fails the run.
TEST_TALLY = $(abspath $(BUILD))/test-tally.txt

test: build
	@rm -f "$(TEST_TALLY)"; status=0; \
	QT_QPA_PLATFORM=offscreen bash tests/ctest_summary.sh "$(TEST_TALLY)" "$(BUILD)" \
	    "Unit, window and install tests" -j $(JOBS) -LE desktop --timeout 600 || status=1; \
	$(MAKE) --no-print-directory sanitized-replay TEST_TALLY="$(TEST_TALLY)" || status=1; \
	bash tests/ctest_summary.sh --total "$(TEST_TALLY)" $$status

# The program on real desktops: Weston with and without XWayland, openbox, xfwm4, and AT-SPI.
test-desktops:
	@$(MAKE) --no-print-directory deps PACKAGES="$(DESKTOP_PACKAGES)"
	@$(MAKE) --no-print-directory build
	@rm -f "$(TEST_TALLY)"; status=0; \
	bash tests/ctest_summary.sh "$(TEST_TALLY)" "$(BUILD)" "Real desktops" -L desktop --timeout 180 || status=1; \
	bash tests/ctest_summary.sh --total "$(TEST_TALLY)" $$status

# Every fuzz corpus input once more through the readers built with AddressSanitizer and UndefinedBehaviorSanitizer:
# a second, small build of the core and the replay programs only.
$(BUILD)-asan/build.ninja: CMakeLists.txt | test-deps
	CXX=g++ cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVAK_SANITIZE=ON -DKIVAK_UI=OFF

sanitized-replay: test-deps $(BUILD)-asan/build.ninja
	@cmake --build $(BUILD)-asan --target fuzz_replays -j $(JOBS) >$(BUILD)-asan/build.log 2>&1 || \
	    { tail -n 30 $(BUILD)-asan/build.log; echo "The sanitizer build failed: $(BUILD)-asan/build.log"; exit 1; }
	@bash tests/ctest_summary.sh "$(or $(TEST_TALLY),/dev/null)" "$(BUILD)-asan" \
	    "Fuzz corpora replayed under AddressSanitizer and UndefinedBehaviorSanitizer" -L fuzz -j $(JOBS) --timeout 600

# The real-window tests again and again beside a CPU load, with core dumps kept: `make soak ROUNDS=50`.
ROUNDS ?= 20
soak: build
	bash tests/soak.sh $(BUILD) $(ROUNDS)

bench: test-deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVAK_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@# The build also leaves bench_*_autogen folders beside the programs.
	@for b in $(BUILD)-bench/bench_*; do \
	    if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done
	bash bench/startup.sh $(BUILD)-bench/kivak
	bash bench/command.sh $(BUILD)-bench/zumelto-foods

fuzz: test-deps
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVAK_FUZZ=ON -DKIVAK_UI=OFF -DKIVAK_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(BUILD)-fuzz --target fuzzers -j $(JOBS)
	@# All fuzzers at once, each with its own log; a crash is left in the corpus, where the replay tests find it.
	@pids=; for f in $(BUILD)-fuzz/fuzz_*; do \
	    [ -f "$$f" ] && [ -x "$$f" ] || continue; \
	    name=$$(basename $$f); corpus=tests/data/fuzz/$${name#fuzz_}; mkdir -p $$corpus $(BUILD)-fuzz/corpus/$$name; \
	    echo "== $$name for $(FUZZ_SECONDS) s: $(BUILD)-fuzz/$$name.log"; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=$$corpus/ \
	        $(BUILD)-fuzz/corpus/$$name $$corpus >$(BUILD)-fuzz/$$name.log 2>&1 & pids="$$pids $$!:$$name"; \
	done; status=0; for entry in $$pids; do \
	    if wait $${entry%%:*}; then echo "== $${entry#*:}: $$(grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' $(BUILD)-fuzz/$${entry#*:}.log | tail -n 1)"; \
	    else echo "== $${entry#*:} FAILED: $(BUILD)-fuzz/$${entry#*:}.log"; status=1; fi; \
	done; exit $$status

# The program's folder, where it keeps its files; `make install` records there what it put where, so that
# `make uninstall` needs nothing of the checkout.
INSTALL_DIR = $(PREFIX)/lib/zumelto
INSTALL_RECORD = $(INSTALL_DIR)/installed-files.txt

# The install rules' own component: its manifest is the record, and the build folder's install_manifest.txt (what
# a plain `cmake --install` writes) stays as it was.
install: program
	cmake --install $(BUILD) --prefix "$(PREFIX)" --component program --strip
	@{ cat -- "$(BUILD)/install_manifest_program.txt" && echo && echo "$(INSTALL_RECORD)"; } >"$(INSTALL_RECORD).new" && \
	mv -f -- "$(INSTALL_RECORD).new" "$(INSTALL_RECORD)" && rm -f -- "$(BUILD)/install_manifest_program.txt"
	@# The foods of `make run` come along to a fridge that has none yet; an installed fridge's files are its own.
	@ours=; for file in Kivak.ini Foods.kvk; do [ ! -e "$(RUN_DIR)/$$file" ] || ours="$$ours$${ours:+ and }$$file"; done; \
	if [ -z "$$ours" ]; then :; \
	elif [ -e "$(INSTALL_DIR)/Kivak.ini" ] || [ -e "$(INSTALL_DIR)/Foods.kvk" ] || \
	     [ -L "$(INSTALL_DIR)/Kivak.ini" ] || [ -L "$(INSTALL_DIR)/Foods.kvk" ]; then \
	    echo "Kept the installed fridge's own files in $(INSTALL_DIR)/; those of make run stay in $(RUN_DIR)/"; \
	else \
	    for file in Kivak.ini Foods.kvk; do \
	        [ ! -e "$(RUN_DIR)/$$file" ] || cp --no-clobber -- "$(RUN_DIR)/$$file" "$(INSTALL_DIR)/$$file" || exit 1; \
	    done; \
	    echo "Copied $$ours of make run from $(RUN_DIR)/ to $(INSTALL_DIR)/"; \
	fi
	@case ":$$PATH:" in *":$(PREFIX)/bin:"* | *":$(PREFIX)/bin/:"*) ;; \
	*) echo "Note: $(PREFIX)/bin is not on your PATH, so the command zumelto is not found in a terminal," \
	        "nor its manual by man; the menu entry starts $(PREFIX)/bin/zumelto all the same."; \
	   echo "  Add it with:  echo 'export PATH=\"$(PREFIX)/bin:\$$PATH\"' >>~/.profile  (then log in again)"; \
	   echo "  Until then:   man -l $(PREFIX)/share/man/man1/zumelto-foods.1";; \
	esac

# What the install recorded goes, and only what lies under PREFIX; the user's Kivak.ini and Foods.kvk never do,
# and the program's folder goes only once nothing else is left in it. The autostart entry goes too when it
# starts this installation's program.
uninstall:
	@if grep -qxF 'Exec="$(PREFIX)/bin/zumelto"' "$(AUTOSTART_ENTRY)" 2>/dev/null; then \
	    rm -f -- "$(AUTOSTART_ENTRY)" && echo "Removed $(AUTOSTART_ENTRY)"; \
	fi; \
	folder="$(INSTALL_DIR)"; record="$(INSTALL_RECORD)"; \
	if [ ! -f "$$record" ]; then \
	    if [ -e "$$folder/kivak" ]; then \
	        echo "$$folder/kivak was installed without a record of its files: run make install, then make uninstall"; \
	        exit 1; \
	    fi; \
	    echo "Nothing to remove: no installation in $$folder/"; exit 0; \
	fi; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	    [ -n "$$file" ] && [ "$$file" != "$$record" ] || continue; \
	    case "$$file" in \
	    */../* | */./*) echo "Left $$file: not a plain path"; continue;; \
	    "$(PREFIX)"/*) ;; \
	    *) echo "Left $$file: not under $(PREFIX)/"; continue;; \
	    esac; \
	    if [ -e "$$file" ] || [ -L "$$file" ]; then rm -f -- "$$file" && echo "Removed $$file"; fi; \
	done <"$$record"; \
	rm -f -- "$$record"; \
	rmdir --ignore-fail-on-non-empty -- "$$folder" 2>/dev/null || true; \
	kept=; for file in Kivak.ini Foods.kvk; do [ ! -e "$$folder/$$file" ] || kept="$$kept$${kept:+ and }$$file"; done; \
	[ -z "$$kept" ] || echo "Kept your $$kept in $$folder/"; \
	[ ! -d "$$folder/backups" ] || echo "Kept your earlier lists in $$folder/backups/"

autostart:
	@[ -x "$(PREFIX)/bin/zumelto" ] || { echo "$(PREFIX)/bin/zumelto is missing: run make install first"; exit 1; }
	mkdir -p "$(dir $(AUTOSTART_ENTRY))"
	sed 's|^Exec=zumelto$$|Exec="$(PREFIX)/bin/zumelto"|' resources/kivak.desktop >"$(AUTOSTART_ENTRY)"

autostart-off:
	rm -f "$(AUTOSTART_ENTRY)"

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz
