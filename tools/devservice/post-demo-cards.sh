#!/usr/bin/env bash
# Has the demo agent ("Writing assistant" of the demo account) post one card of every kind into its
# chat through the stand-in's control call, so each card view can be seen in the application.
#   post-demo-cards.sh [PORT]   (default 27180)
set -euo pipefail
port="${1:-27180}"

# One POST over bash's own TCP redirection, so nothing but bash is needed.
post() {
  local body="$1" response
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'POST /_control/messages/agent_card HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\nConnection: close\r\n\r\n%s' \
    "$(printf '%s' "$body" | wc -c)" "$body" >&3
  # Only the status line: the service keeps the connection open.
  IFS= read -r -t 10 response <&3 || response=""
  exec 3<&-
  case "$response" in
    "HTTP/1.1 200"*) ;;
    *) echo "post-demo-cards: the service refused a card: ${response%%$'\r'*}" >&2; return 1 ;;
  esac
}

card() {
  post "{\"user_id\":\"100001\",\"session_id\":\"s_demo_assistant\",\"kind\":\"$1\",\"label\":\"$1 card\",\"payload\":$2}"
}

card thinking '{"content":"The paragraph has three ideas.\nKeep the verbs, drop the adverbs.\n\nEnd on the diagrams: they are what is new."}'
card tool_execution '{"summary_text":"Read docs/release-notes.md","detail_text":"```\n42 lines, 3 sections\n```"}'
card tool_execution_group '{"children":[{"summary_text":"Searched the notes for \"diagram\""},{"summary_text":"Read docs/release-notes.md","detail_text":"42 lines"},{"summary_text":"Counted the words: 21 before, 14 after"}]}'
card agent_status '{"category":"session","status":"success","summary":"Working folder bound","detail_text":"/home/demo/projects/yorb","reference_id":"s-1"}'
card egg_install_status '{"install_id":"egg-204","status":"running","summary":"Installing Proofreader","step":"downloaded","target_agent_id":"a_writer"}'
card exec_status '{"status":"finished","summary":"The spelling check passed","approval_id":"ap-9","approval_command_id":"cmd-9","host":"demo-workstation","command":"aspell list < notes.md","exit_label":"0","detail_text":"0 unknown words"}'
card progress '{"label":"Checking the style guide","percent":60}'
card conversation '{"session_id":"s_demo_team","session_type":"group","title":"Launch team"}'
card user_profile '{"user_id":"100002","peer_type":1,"nickname":"Ada"}'
card exec_approval '{"approval_id":"demo-approval-cards","approval_slug":"demo-approval-cards","command":"git commit -am \"Shorter release notes\"","host":"demo-workstation","cwd":"/home/demo/projects/yorb","allowed_decisions":["allow","allow-always","deny"]}'
card agent_question '{"request_id":"q-1","questions":[{"header":"Tone","prompt":"Which tone should the notes take?","options":["Plain","Playful"]}]}'
card agent_pairing '{"pairing_code":"482 913","instruction_text":"Enter this code on the computer the agent runs on.","command_hint":"yorb pair 482913"}'
card agent_open_session '{"card_instance_id":"open-1","summary_text":"Choose the folder to work in","initial_cwd":"/home/demo/projects/yorb"}'
card call_owner '{"agent_name":"Writer","session_id":"s_demo_assistant","ts":0}'
echo "post-demo-cards: the demo agent posted one card of every kind into \"Writing assistant\""
