# Convenience wrapper around CMake. `make test` configures, builds and runs
# every test; `make demo` prints the bundled samples into listing.prn and
# shows them as printed pages in listing.pdf. `make demo`, `make bench` and
# `make install` build the program alone, without GoogleTest.
#
# Before configuring, each target makes sure that what it needs is installed
# and installs what is missing (tools/install-packages: apt-get, with sudo when
# not root); DEPS=no skips that step.
#
# BUILD_TYPE (e.g. Release), WERROR=ON (warnings are errors, as in CI),
# SANITIZE=ON and CMAKE_FLAGS (e.g. -DCMAKE_CXX_COMPILER=clang++) are handed to
# CMake; use a separate BUILD directory for each combination.
BUILD ?= build
BUILD_TYPE ?=
SANITIZE ?= OFF
WERROR ?= OFF
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DEF ?= ../printers/escp.def
DEPS ?= yes

# The test summary is filtered through a pipe whose failure must count.
SHELL := bash
.SHELLFLAGS := -o pipefail -c
MAKEFLAGS += --no-print-directory

CONFIGURE = cmake -S . -B $(BUILD) --log-level=WARNING -DVESK_SANITIZE=$(SANITIZE) \
	-DVESK_WERROR=$(WERROR) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	$(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) $(CMAKE_FLAGS) >/dev/null

# tools/install-packages GROUP, unless DEPS=no.
ensure = $(if $(filter no,$(DEPS)),,tools/install-packages $(1))

.PHONY: all configure configure-program build test demo bench install clean

all: build

configure:
	@$(call ensure,test)
	@$(CONFIGURE) -DBUILD_TESTING=ON

configure-program:
	@$(call ensure,program)
	@$(CONFIGURE) -DBUILD_TESTING=OFF

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every passing test is one line of ctest's report; only the rest is shown:
# failures with their output, skipped tests and the summary.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) 2>&1 \
	  | grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$$|^$$'

# One demo run into $(1): the program's console goes to $(BUILD)/$(1).log and
# only its status lines are shown, the progress counts (between the first and
# the last carriage return of a file's line) left out.
define demo_run
echo 'cd samples && vesk "*.c" /HD /N /HC /WS /PF:$(DEMO_DEF) /PD:../$(1)'; \
status=0; (cd samples && ../$(BUILD)/vesk "*.c" /HD /N /HC /WS /PF:$(DEMO_DEF) \
  /PD:../$(1)) >$(BUILD)/$(1).log || status=$$?; \
sed $$'s/\r.*\r/ /' $(BUILD)/$(1).log; exit $$status
endef

demo: configure-program
	@cmake --build $(BUILD) -j $(JOBS) --target vesk
	@$(call demo_run,listing.prn)
	@$(call demo_run,listing.pdf)
	@echo
	@echo "The listing went to $(CURDIR)/listing.prn, the bytes for an ESC/P printer"
	@echo "(printer commands shown as ^[ below):"
	@head -n 16 listing.prn | cat -v
	@echo
	@echo "Its pages, as that printer would print them: $(CURDIR)/listing.pdf"

bench: configure-program
	@$(call ensure,bench)
	@cmake --build $(BUILD) -j $(JOBS) --target vesk
	bench/preview.sh $(BUILD)/vesk printers/escp.def
	bench/code_page.sh $(BUILD)/vesk
	BENCH_DIR=$(BUILD)/bench-base bench/speed.sh $(BUILD)/vesk

install: configure-program
	@cmake --build $(BUILD) -j $(JOBS) --target vesk
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) listing.prn listing.pdf
